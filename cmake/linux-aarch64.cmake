# 64-bit ARM Linux (Debian package g++-aarch64-linux-gnu), tests under
# qemu-aarch64 (qemu-user): long double is IEEE binary128 here.
# Usage: cmake -S . -B build-cross/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SCODL_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
