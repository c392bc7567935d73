/*
 * A single fault slot shared across threads: injectOnce stores an exception, and the next take
 * hands it over once and clears it. The atomic flag lets take return quickly without locking when
 * nothing is pending.
 */
#include "core/async/JobFaults.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace tolvane::jobfaults {

namespace {

std::atomic<bool> g_pending{false}; // checked by every job without taking the lock
std::mutex g_mutex;
std::exception_ptr g_fault;

} // namespace

void injectOnce(std::exception_ptr fault)
{
    const std::lock_guard lock(g_mutex);
    g_fault = std::move(fault);
    // Injecting a null pointer clears the slot.
    g_pending.store(g_fault != nullptr);
}

std::exception_ptr take()
{
    // This read happens outside the lock; the lock is taken only when a fault may be waiting.
    if (!g_pending.load())
        return nullptr;
    const std::lock_guard lock(g_mutex);
    g_pending.store(false);
    return std::exchange(g_fault, nullptr);
}

} // namespace tolvane::jobfaults
