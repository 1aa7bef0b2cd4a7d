# What the mingw-w64 toolchain files share: the compilers and tools of
# SCODL_MINGW_TRIPLE, and its root for every search.
set(CMAKE_SYSTEM_NAME Windows)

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
