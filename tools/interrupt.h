// SIGINT and SIGTERM stop the tool: the handler only records the signal; the
// progress reports answer "stop", blocking calls give way, and the tool
// cleans up.
#pragma once

#include <csignal>
#include <thread>

namespace scodl::tool {

namespace detail {
// Set by the handler; read after every item of every conversion, so the
// read is inline.
inline volatile std::sig_atomic_t signalReceived = 0;
} // namespace detail

// Also ignores SIGPIPE: a write to a reader that went away fails instead.
void InstallInterruptHandlers();
// The signal that arrived, or 0.
inline int Interrupted() {
    return detail::signalReceived;
}
// Sends the signal that arrived to a worker thread, so that a call it is
// blocked in (opening a named pipe, reading one) returns with EINTR.
void InterruptThread(std::thread& worker);

} // namespace scodl::tool
