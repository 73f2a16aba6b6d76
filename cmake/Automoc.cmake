# Qt's moc, run only where it has work, and its output compiled in the sources' batches.
# Each class that moc reads has its output included at the end of its own source
# (#include "moc_<Class>.cpp"), so the output joins that source's unity batch, where the headers it
# needs are parsed already. What is left for a target's mocs_compilation.cpp is then nothing, and
# loading the shared precompiled header for it would cost more than the file: it is compiled without.
# A target with no Qt class at all gets no moc step (AUTOMOC off).
function(qb_moc_only_where_needed)
  _qb_write_narrow_moc(narrow_moc)
  _qb_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    _qb_needs_moc(${target} needed)
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${narrow_moc})
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# Whether a source of the target, or the header beside one, declares a class moc reads.
function(_qb_needs_moc target result)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND files ${path})
    if(path MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.[a-z]+$" ".h" header ${path})
      list(APPEND files ${header})
    endif()
  endforeach()
  foreach(file IN LISTS files)
    if(EXISTS ${file})
      file(STRINGS ${file} macros REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_NAMESPACE_EXPORT|Q_PLUGIN_METADATA)")
      if(macros)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# moc reads every header it can find through the include path, and most of its time went to the
# standard library's and other libraries' headers, which hold nothing it looks for (a small class
# took 1.3 CPU-seconds, and 0.4 without them; the output is the same). This moc sees the project's and Qt's folders only: Qt's, so
# that it still knows Qt's own classes and namespaces (a property of a type like Qt::Alignment).
function(_qb_write_narrow_moc result)
  get_target_property(moc Qt6::moc LOCATION)
  get_target_property(qt_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(patterns "")
  foreach(dir IN ITEMS ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${qt_dirs})
    list(APPEND patterns "-I\"${dir}\"*")
  endforeach()
  list(JOIN patterns "|" patterns)
  set(script ${PROJECT_BINARY_DIR}/narrow-moc)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/narrow-moc.in CONTENT [[#!/bin/sh
# Written by cmake/Automoc.cmake: runs moc without include folders outside the project and Qt.
for arg do
  shift
  case $arg in
    @patterns@) set -- "$@" "$arg" ;;
    -I*) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "@moc@" "$@"
]] @ONLY)
  file(COPY_FILE ${PROJECT_BINARY_DIR}/narrow-moc.in ${script} ONLY_IF_DIFFERENT)
  file(CHMOD ${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(${result} ${script} PARENT_SCOPE)
endfunction()
