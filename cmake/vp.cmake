# SPDX-License-Identifier: GPL-3.0-or-later
# One static library per engine folder: every .cpp of the folder (not its
# sub-folders, which hold windows) goes in, so adding a file needs no edit here.
function(vp_engine_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# One test program per tests/ folder; every .cpp in it is a GoogleTest source.
function(vp_test_folder name)
  cmake_parse_arguments(A "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET reach_as)
    add_dependencies(${name} reach_as)
  endif()
  target_compile_definitions(${name} PRIVATE
    VP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VP_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VP_SHARE_DIR="${VP_SHARE_DIR}")
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${A_LABELS}")
endfunction()
