// SIGINT and SIGTERM stop the tool: the handler only records the signal; the
// progress reports answer "stop", blocking calls give way, and the tool
// cleans up. A reader of standard output that goes away stops it the same
// way, and the tool then ends as SIGPIPE ends a process.
#pragma once

#include <atomic>
#include <csignal>
#include <thread>

namespace scodl::tool {

namespace detail {
// Why the tool stops: the signal that arrived, or SIGPIPE for a standard
// output whose reader went away; the first cause stays. Set by the handler
// and by any thread, and read after every item of every conversion, so the
// read is inline.
inline std::atomic<int> stopCause{0};
static_assert(std::atomic<int>::is_always_lock_free, "set by a signal handler");
} // namespace detail

// Also ignores SIGPIPE: a write to a reader that went away fails instead.
void InstallInterruptHandlers();
// The signal that stops the tool (SIGPIPE: its standard output has no
// reader any more), or 0.
inline int Interrupted() {
    return detail::stopCause.load(std::memory_order_relaxed);
}
// Stops the tool for a standard output whose reader went away: nothing more
// is worth writing there, and the tool ends without a word.
void StopForClosedOutput();
// After a stop: "scodl: interrupted" for a signal, nothing for a standard
// output that went away; returns the status of an interrupted tool, 128 +
// the signal.
int Interruption();
// The last act of the tool whose standard output went away: it ends by
// SIGPIPE, as the tools of a pipeline do, its temporary files gone.
void EndIfOutputClosed();
// Sends a signal to a worker thread, so that a call it is blocked in
// (opening a named pipe, reading one) returns with EINTR.
void InterruptThread(std::thread& worker);

} // namespace scodl::tool
