#pragma once

namespace tolvane {

// A screen that can hold work the user has not exported yet (marks, votes, notes). The frame
// asks before a tab or the window holding such work closes.
class UnsavedWork {
public:
    virtual ~UnsavedWork() = default;
    // Whether the screen holds changes made since the last export (or since the paste).
    virtual bool hasUnsavedWork() const = 0;
};

} // namespace tolvane
