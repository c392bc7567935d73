#pragma once

#include <exception>

namespace tolvane::jobfaults {

// Makes the next background job throw `fault` instead of running, as a job that ran out of
// memory would; the tests use it to check that every screen leaves its busy state.
void injectOnce(std::exception_ptr fault);
// The fault injected for the next job, taken (none most of the time).
std::exception_ptr take();

} // namespace tolvane::jobfaults
