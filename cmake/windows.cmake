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

# The import libraries: MinGW's libscodlfilter.dll.a, made again with
# dlltool so that on 32-bit x86 it maps the __stdcall names of the header
# (FILTERPROCESS@8) to the DLL's undecorated exports, and scodlfilter.lib
# for the other Windows toolchain, made with llvm-dlltool (Debian package
# llvm-14) where it is found.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SCODL_IMPORT_DEF ${CMAKE_CURRENT_SOURCE_DIR}/filter/scodlfilter-x86.def)
  set(SCODL_DLLTOOL_MACHINE i386)
  set(SCODL_KILL_AT --kill-at)
  set(SCODL_LLVM_KILL_AT -k)
else()
  # The DLL's own .def, less the DESCRIPTION line that llvm-dlltool does
  # not read.
  file(READ filter/scodlfilter.def SCODL_DEF)
  string(REGEX REPLACE "DESCRIPTION[^\n]*\n" "" SCODL_DEF "${SCODL_DEF}")
  file(WRITE ${CMAKE_BINARY_DIR}/import/scodlfilter.def "${SCODL_DEF}")
  set(SCODL_IMPORT_DEF ${CMAKE_BINARY_DIR}/import/scodlfilter.def)
  set(SCODL_DLLTOOL_MACHINE i386:x86-64)
  set(SCODL_KILL_AT "")
  set(SCODL_LLVM_KILL_AT "")
endif()
find_program(SCODL_DLLTOOL ${SCODL_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(SCODL_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
add_custom_command(TARGET scodlfilter POST_BUILD
  COMMAND ${SCODL_DLLTOOL} --dllname scodlfilter.dll --input-def ${SCODL_IMPORT_DEF}
    ${SCODL_KILL_AT} --output-lib $<TARGET_LINKER_FILE:scodlfilter>
  VERBATIM)
install(TARGETS scodlfilter RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${SCODL_IMPORT_DEF} DESTINATION lib RENAME scodlfilter.def)
install(FILES include/scodl/filter.h DESTINATION include/scodl)
if(SCODL_LLVM_DLLTOOL)
  add_custom_command(TARGET scodlfilter POST_BUILD
    COMMAND ${SCODL_LLVM_DLLTOOL} -m ${SCODL_DLLTOOL_MACHINE} -D scodlfilter.dll
      -d ${SCODL_IMPORT_DEF} ${SCODL_LLVM_KILL_AT} -l ${CMAKE_BINARY_DIR}/scodlfilter.lib
    VERBATIM)
  install(FILES ${CMAKE_BINARY_DIR}/scodlfilter.lib DESTINATION lib)
else()
  message(STATUS "scodlfilter.lib is not made: llvm-dlltool not found (Debian package llvm-14)")
endif()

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
