# What the Linux cross toolchain files share: Debian's cross compilers of
# SCODL_CROSS_TRIPLE, their root for every search, and the runner of the
# test programs (qemu-user, or the target's own loader where the machine
# runs its code natively). GoogleTest is built from Debian's sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${SCODL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SCODL_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SCODL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${SCODL_CROSS_TRIPLE})
endif()
set(SCODL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
