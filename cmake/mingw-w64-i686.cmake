# Cross-builds for 32-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-i686-posix and mingw-w64): the DLL alone, whose exports are
# checked; 32-bit Wine is not at hand to run it.
# Usage: cmake -S . -B build-windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DSCODL_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SCODL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
