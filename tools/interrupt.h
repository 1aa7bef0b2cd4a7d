// SIGINT and SIGTERM stop the tool: the handler only records the signal; the
// progress reports answer "stop", blocking calls give way, and the tool
// cleans up.
#pragma once

#include <thread>

namespace scodl::tool {

// Also ignores SIGPIPE: a write to a reader that went away fails instead.
void InstallInterruptHandlers();
// The signal that arrived, or 0.
int Interrupted();
// Sends the signal that arrived to a worker thread, so that a call it is
// blocked in (opening a named pipe, reading one) returns with EINTR.
void InterruptThread(std::thread& worker);

} // namespace scodl::tool
