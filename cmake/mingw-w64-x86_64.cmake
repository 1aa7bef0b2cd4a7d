# Cross-builds for 64-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-x86-64-posix and mingw-w64): the DLL and its test hosts.
# Usage: cmake -S . -B build-windows/x86-64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SCODL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
