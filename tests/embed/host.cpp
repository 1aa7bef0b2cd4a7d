// The filter's name through the C++ API, from an embedding project.
#include <cstdio>

#include <scodl/library.hpp>

int main() {
    scodl::Library lib;
    char name[128];
    if (lib.Information(0, name) != 1) return 1;
    return std::puts(name) >= 0 ? 0 : 1;
}
