#include "inspect_commands.h"

namespace scodl::tool {

void AddInspectCommands(CLI::App& app, int* exitCode) {
    (void)app;
    (void)exitCode;
}

} // namespace scodl::tool
