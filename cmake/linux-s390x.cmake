# IBM Z Linux (Debian package g++-s390x-linux-gnu), tests under qemu-s390x
# (qemu-user): big-endian, and long double is IEEE binary128.
# Usage: cmake -S . -B build-cross/s390x -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SCODL_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
