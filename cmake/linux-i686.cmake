# 32-bit x86 Linux built as the 32-bit DLL is (Debian package
# g++-i686-linux-gnu): a Pentium Pro with no SSE, every floating-point
# operation on the x87. Its programs run natively through the target's own
# loader and libraries, since gcc-multilib cannot sit beside the other
# cross compilers.
# Usage: cmake -S . -B build-cross/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SCODL_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_C_FLAGS_INIT "-march=pentiumpro -mfpmath=387")
set(CMAKE_CXX_FLAGS_INIT "-march=pentiumpro -mfpmath=387")
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
