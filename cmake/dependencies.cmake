# Every dependency is looked for here, at configure time, and all that are
# missing are named at once with the Debian package that provides each
# (scripts/install-deps installs them). The filter library itself needs
# nothing but the compiler.
set(SCODL_MISSING "")
macro(scodl_require found what package)
  if(NOT ${found})
    list(APPEND SCODL_MISSING "  ${what} (Debian package ${package})")
  endif()
endmacro()

# The tool and the fuzz targets read and draw SCODL files: nlohmann-json for
# the JSON listing, cairo for the preview and zlib for its PNG, CLI11 for the
# command line.
if(SCODL_TOOLS OR SCODL_FUZZ)
  find_package(nlohmann_json 3 CONFIG QUIET)
  scodl_require(nlohmann_json_FOUND "nlohmann-json" nlohmann-json3-dev)
  find_package(PkgConfig QUIET)
  scodl_require(PKG_CONFIG_FOUND "pkg-config" pkg-config)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
    scodl_require(CAIRO_FOUND "cairo" libcairo2-dev)
    pkg_check_modules(FONTCONFIG QUIET IMPORTED_TARGET fontconfig)
    scodl_require(FONTCONFIG_FOUND "fontconfig" libfontconfig-dev)
    pkg_check_modules(ZLIB QUIET IMPORTED_TARGET zlib)
    scodl_require(ZLIB_FOUND "zlib" zlib1g-dev)
  endif()
endif()
if(SCODL_TOOLS)
  find_package(CLI11 CONFIG QUIET)
  scodl_require(CLI11_FOUND "CLI11" libcli11-dev)
  find_package(Threads REQUIRED)
endif()
if(SCODL_TESTS AND CMAKE_CROSSCOMPILING AND SCODL_GTEST_SOURCE)
  # A cross-build makes GoogleTest for its target from the sources of
  # Debian's libgtest-dev.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SCODL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
elseif(SCODL_TESTS)
  find_package(GTest QUIET)
  scodl_require(GTest_FOUND "GoogleTest" "libgtest-dev libgmock-dev")
endif()

if(SCODL_MISSING)
  list(JOIN SCODL_MISSING "\n" missing)
  message(FATAL_ERROR "These are needed and were not found:\n${missing}\n"
    "scripts/install-deps installs them on Debian; or turn off what needs them "
    "(SCODL_TOOLS, SCODL_TESTS).")
endif()

# The benchmarks are built only where Google Benchmark is found.
if(SCODL_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "scodl_bench is not built: Google Benchmark not found (Debian package libbenchmark-dev)")
  endif()
endif()
