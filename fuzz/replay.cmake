# The fuzz targets as ordinary tests: each replays its corpus and the
# crash inputs kept as regressions.
include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)

function(scodl_replay target)
  add_executable(replay_${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/fuzz_check.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(replay_${target} PRIVATE scodl_reader ${ARGN})
  target_include_directories(replay_${target} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME fuzz_replay_${target}
    COMMAND replay_${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target}
      ${CMAKE_SOURCE_DIR}/tests/crashes/${target})
endfunction()

foreach(target ${SCODL_FUZZ_TARGETS})
  scodl_replay(${target})
endforeach()
if(TARGET scodl_inspect)
  foreach(target ${SCODL_FUZZ_INSPECT_TARGETS})
    scodl_replay(${target} scodl_inspect)
  endforeach()
endif()
