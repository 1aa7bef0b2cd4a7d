# Cross-builds for 32-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-i686-posix and mingw-w64): the DLL alone, whose exports are
# checked; 32-bit Wine is not at hand to run it.
# Usage: cmake -S . -B build-windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SCODL_MINGW_TRIPLE i686-w64-mingw32)

# The posix thread model: std::thread and thread_local through winpthreads.
set(CMAKE_C_COMPILER ${SCODL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SCODL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SCODL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${SCODL_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${SCODL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
