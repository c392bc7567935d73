#pragma once

#include <functional>

namespace tolvane {

// Reports how far a long job has come: `done` of `total` steps. May be called from a worker
// thread; an empty function reports nothing.
using ToolProgress = std::function<void(int done, int total)>;

// Calls `progress` when it is set.
inline void reportProgress(const ToolProgress &progress, int done, int total)
{
    if (progress)
        progress(done, total);
}

} // namespace tolvane
