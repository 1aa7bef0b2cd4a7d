// SIGINT and SIGTERM stop the conversions: the handler only records the
// signal; the progress reports answer "stop" and the tool cleans up.
#pragma once

namespace scodl::tool {

// Also ignores SIGPIPE: a write to a reader that went away fails instead.
void InstallInterruptHandlers();
// The signal that arrived, or 0.
int Interrupted();

} // namespace scodl::tool
