// The property every finished conversion must have: its SCODL file is well
// formed. A fault aborts, so that the fuzzer reports it.
#pragma once

namespace scodl::fuzz {

void CheckScodlFile(int fd);

} // namespace scodl::fuzz
