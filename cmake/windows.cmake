# The Windows build (mingw-w64): scodlfilter.dll from the same objects as the
# Linux library, with its exports from a .def file and its string table and
# version information from a .rc file, and the test hosts that run under Wine.
enable_language(C RC)

# Everything linked in, so that the DLL and the test programs need no
# runtime DLLs of the compiler beside them.
set(SCODL_WINDOWS_STATIC -static -static-libgcc -static-libstdc++)

set_source_files_properties(filter/scodlfilter.rc PROPERTIES
  COMPILE_DEFINITIONS "SCODL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};SCODL_VERSION_MINOR=${PROJECT_VERSION_MINOR};SCODL_VERSION_PATCH=${PROJECT_VERSION_PATCH}"
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/filter/string_texts.inc)

add_library(scodlfilter SHARED $<TARGET_OBJECTS:scodlfilter_objects>
  filter/scodlfilter.def filter/scodlfilter.rc)
target_include_directories(scodlfilter PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
target_link_libraries(scodlfilter PRIVATE ntdll)
target_link_options(scodlfilter PRIVATE ${SCODL_WINDOWS_STATIC})
set_target_properties(scodlfilter PROPERTIES PREFIX "" OUTPUT_NAME scodlfilter)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit: the .def names the undecorated entry points, the objects hold
  # the WINAPI ones (FILTERPROCESS@8).
  target_link_options(scodlfilter PRIVATE -Wl,--enable-stdcall-fixup)
endif()
target_link_libraries(scodlfilter_static PUBLIC ntdll)

if(NOT SCODL_TESTS)
  return()
endif()

# The host's view: the DLL loaded with LoadLibraryA and driven through its
# six entry points, in C.
add_executable(scodl_host_test tests/windows/host_test.c)
target_include_directories(scodl_host_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(scodl_host_test PRIVATE version)
target_link_options(scodl_host_test PRIVATE ${SCODL_WINDOWS_STATIC})
add_dependencies(scodl_host_test scodlfilter)

# The platform layer behind the C++ API: recorded and real message boxes,
# the string-table resource, the global heap, Win32 file handles. The
# program carries the library's resources, as the DLL does.
add_executable(scodl_platform_test tests/windows/platform_test.cpp inspect/reader.cpp
  filter/scodlfilter.rc)
target_link_libraries(scodl_platform_test PRIVATE scodlfilter_static)
target_include_directories(scodl_platform_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(scodl_platform_test PRIVATE ${SCODL_WINDOWS_STATIC})
