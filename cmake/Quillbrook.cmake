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

# qb_add_test(NAME <name> LABEL <unit|integration|ui|slow|desktop> SOURCES tst_<Class>.cpp ... LIBS ...
#             [TIMEOUT s] [PARTS "fnA,fnB" "fnC" ...])
# One Qt Test class, a CTest test of its own that runs on the offscreen platform. The classes of a
# folder share one program, tests_<folder> (linking a program per class cost most of the build):
# the build renames each tst_<Class>.cpp's main (QTEST_MAIN's or the file's own) to
# qb_test_main_<Class>, and the program runs the class named by its first argument, in a process
# of its own as before and under an application name of its own, tests_<folder>.<Class> (so with a
# settings file of its own). With PARTS, each part (test functions separated by
# commas) is a test of its own, <name>_1, <name>_2 …, so a slow class's cases run side by side.
function(qb_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;PARTS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  qb_test_program(program)
  if(NOT TARGET ${program})
    _qb_add_test_program(${program})
  endif()
  set(class "")
  set(sources ${T_SOURCES})
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(file ${source} NAME_WE)
    if(file MATCHES "^tst_(.+)$")
      set(class ${CMAKE_MATCH_1})
      _qb_rename_test_main(${source} ${class} wrapper)
      list(APPEND sources ${wrapper})
    endif()
  endforeach()
  if(NOT class)
    message(FATAL_ERROR "qb_add_test(${T_NAME}): no tst_<Class>.cpp among its sources")
  endif()
  target_sources(${program} PRIVATE ${sources})
  target_link_libraries(${program} PRIVATE ${T_LIBS})
  set_property(TARGET ${program} APPEND PROPERTY QB_TEST_CLASSES ${class})
  if(NOT T_PARTS)
    _qb_register_test(${T_NAME} "")
    return()
  endif()
  set(index 0)
  foreach(part IN LISTS T_PARTS)
    math(EXPR index "${index} + 1")
    string(REPLACE "," ";" functions "${part}")
    _qb_register_test(${T_NAME}_${index} "${functions}")
  endforeach()
endfunction()

# The test file is compiled through a file that renames its main first. (Renamed on the command
# line, -Dmain=…, the shared precompiled header would go unused: GCC takes it only when no macro
# it mentions is defined beforehand.) The name is dropped again after the file, so the next test
# file of a unity batch renames its own main. The test file itself stays a source, for moc.
function(_qb_rename_test_main source class result)
  get_filename_component(path ${source} ABSOLUTE)
  set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/tst_${class}_main.cpp)
  file(CONFIGURE OUTPUT ${wrapper}
    CONTENT "#define main qb_test_main_${class}\n#include \"${path}\"\n#undef main\n")
  set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
  set(${result} ${wrapper} PARENT_SCOPE)
endfunction()

# The name of the current folder's test program, for its definitions and dependencies.
function(qb_test_program result)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(${result} tests_${folder} PARENT_SCOPE)
endfunction()

function(_qb_add_test_program program)
  set(classes ${CMAKE_CURRENT_BINARY_DIR}/${program}_classes.cpp)
  add_executable(${program} ${classes})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${program} PRIVATE qb_testmain qb_testsupport)
  qb_test_build_options(${program})
  # In a batch the test file is an included file, and GCC then warns of a test class holding a
  # file-local helper type, which is only a fault in a header shared by several files.
  target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
  set_property(GLOBAL APPEND PROPERTY QB_TEST_PROGRAMS ${program})
  # The table of classes includes almost nothing: loading the shared precompiled header would cost
  # more than compiling it.
  set_source_files_properties(${classes} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # The table of classes is written once the folder has added them all.
  # (A deferred call reads variables when it runs, so the names are written into it now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qb_write_test_classes [[${program}]] [[${classes}]])")
endfunction()

function(_qb_write_test_classes program file)
  get_property(classes TARGET ${program} PROPERTY QB_TEST_CLASSES)
  set(declarations "")
  set(entries "")
  foreach(class IN LISTS classes)
    string(APPEND declarations "int qb_test_main_${class}(int, char *[]);\n")
    string(APPEND entries "    {\"${class}\", qb_test_main_${class}},\n")
  endforeach()
  list(LENGTH classes count)
  file(CONFIGURE OUTPUT ${file} CONTENT "// Written by qb_add_test: the test classes of ${program}.
#include \"TestMain.h\"

${declarations}
namespace qb::test {
extern const TestClass testClasses[] = {
${entries}};
extern const int testClassCount = ${count};
}
" @ONLY)
endfunction()

macro(_qb_register_test test functions)
  add_test(NAME ${test} COMMAND ${program} ${class} ${functions} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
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
# helpers or constants named like those of another file of the same target. A test file is
# compiled through the file that renames its main, so that file is kept out.
function(qb_compile_alone)
  foreach(source IN LISTS ARGN)
    get_filename_component(file ${source} NAME_WE)
    if(file MATCHES "^tst_(.+)$")
      set(source ${CMAKE_CURRENT_BINARY_DIR}/tst_${CMAKE_MATCH_1}_main.cpp)
    endif()
    set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The options every test program is compiled with, which its precompiled header shares.
# - The same Qt modules: qtest.h picks its parts by the modules linked (QT_WIDGETS_LIB,
#   QT_NETWORK_LIB …).
# - Without optimisation: the test files are most of the build, and their compiles take half the
#   time at -O0. What they test (the libraries) stays optimised.
# - Without Qt Test's per-folder path macros, which would make the header differ by folder; no
#   test finds its data through QFINDTESTDATA.
function(qb_test_build_options target)
  target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets Qt6::Network)
  target_compile_options(${target} PRIVATE -O0 -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  _qb_light_debug_info(${target})
endfunction()

# Test and benchmark programs keep line tables (backtraces, a debugger's steps) but not the
# descriptions of local variables: it makes their compiles about a fifth cheaper. They do so also
# when the program and its libraries keep full debug info (QB_FULL_DEBUG_INFO).
function(_qb_light_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endfunction()
