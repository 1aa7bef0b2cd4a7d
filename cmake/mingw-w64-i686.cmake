# Cross-builds for 32-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-i686-posix and mingw-w64): the DLL and its test hosts, which
# run under the 32-bit Wine (wine32:i386).
# Usage: cmake -S . -B build-windows/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SCODL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
