#include "fuzz_check.h"

namespace scodl::fuzz {

// Filled in once the SCODL reader can check a file.
void CheckScodlFile(int fd) { (void)fd; }

} // namespace scodl::fuzz
