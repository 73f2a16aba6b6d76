# Build helpers shared by every folder.

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt.
# Each subsystem lives in a folder of its own, so adding one never edits a parent list.
function(qb_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qb_add_test(NAME <name> LABEL <unit|integration|ui|slow> SOURCES ... LIBS ... [TIMEOUT s]
#             [PARTS "fnA,fnB" "fnC" ...])
# One Qt Test executable registered with CTest; it runs on the offscreen platform. With PARTS,
# each part (test functions separated by commas) is a test of its own, <name>_1, <name>_2 …,
# so a slow executable's cases run side by side.
function(qb_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;PARTS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # A test is mostly one file, which gains nothing from a unity build, and GCC warns about its
  # anonymous-namespace helpers when the file is compiled as an include of the batch.
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    UNITY_BUILD OFF)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qb_testsupport Qt6::Test)
  _qb_light_debug_info(${T_NAME})
  # A test's own moc output is included by its source, so this file is next to empty: loading the
  # shared precompiled header would cost more than compiling it.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(NOT T_PARTS)
    _qb_register_test(${T_NAME} ${T_NAME} "")
    return()
  endif()
  set(index 0)
  foreach(part IN LISTS T_PARTS)
    math(EXPR index "${index} + 1")
    string(REPLACE "," ";" functions "${part}")
    _qb_register_test(${T_NAME}_${index} ${T_NAME} "${functions}")
  endforeach()
endfunction()

macro(_qb_register_test test executable functions)
  add_test(NAME ${test} COMMAND ${executable} ${functions} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${test} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QB_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endmacro()

# qb_add_bench(NAME <name> SOURCES ... LIBS ...)
# One benchmark executable. The `bench` target (`make bench`) builds and runs every one of them.
function(qb_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  _qb_light_debug_info(${B_NAME})
  set_property(GLOBAL APPEND PROPERTY QB_BENCHES ${B_NAME})
endfunction()

# qb_compile_alone(<source> ...)
# Keeps sources out of the batches of a unity build (QB_UNITY_BUILD) when they hold file-local
# helpers or constants named like those of another file of the same target.
function(qb_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Test and benchmark programs keep line tables (backtraces, a debugger's steps) but not the
# descriptions of local variables: it makes their compiles about a fifth cheaper. The program and
# the libraries the tests link keep full debug info.
function(_qb_light_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endfunction()
