# One precompiled header of the Qt and standard headers that most sources include, made once and
# used by every target that uses Qt. GCC writes a precompiled header of a few hundred megabytes, so
# one per target would cost tens of gigabytes; shared, it is one file. GCC takes it only where the
# compiler options match and every macro defined when it was made is defined alike, so it is made
# with Qt Core's definitions alone (every Qt user has them) and the Gui and Widgets headers' folders.
# A target that cannot take it sets DISABLE_PRECOMPILE_HEADERS. The test programs, compiled with
# other options, share a second one that adds Qt Test.
option(QB_PRECOMPILED_HEADERS "Share one precompiled header of the Qt and standard headers" ON)

function(_qb_targets_below folder result)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _qb_targets_below(${child} below)
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(qb_share_precompiled_headers)
  if(NOT QB_PRECOMPILED_HEADERS)
    return()
  endif()
  _qb_targets_below(${PROJECT_SOURCE_DIR} targets)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/qb_pch.cpp CONTENT "")
  add_library(qb_pch OBJECT ${PROJECT_BINARY_DIR}/qb_pch.cpp)
  set_target_properties(qb_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_link_libraries(qb_pch PRIVATE Qt6::Core)
  target_include_directories(qb_pch SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  set(headers
    <algorithm> <atomic> <chrono> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QMutex> <QObject> <QPointer> <QProcess> <QRegularExpression> <QSet> <QString>
    <QStringList> <QTimer> <QUrl>
    <QColor> <QGuiApplication> <QImage> <QPainter>
    <QApplication> <QHBoxLayout> <QLabel> <QPushButton> <QVBoxLayout> <QWidget>)
  target_precompile_headers(qb_pch PRIVATE ${headers})
  # The test programs have one of their own, with Qt Test, made with their options and modules.
  add_library(qb_test_pch OBJECT ${PROJECT_BINARY_DIR}/qb_pch.cpp)
  set_target_properties(qb_test_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)
  qb_test_build_options(qb_test_pch)
  target_precompile_headers(qb_test_pch PRIVATE ${headers} <QTest>)
  get_property(test_programs GLOBAL PROPERTY QB_TEST_PROGRAMS)
  foreach(target IN LISTS targets)
    if(target IN_LIST test_programs)
      target_precompile_headers(${target} REUSE_FROM qb_test_pch)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    # Qt's resource objects hold data, not code that includes headers.
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "_resources_[0-9]+$")
      continue()
    endif()
    _qb_uses_qt(${target} uses_qt)
    if(uses_qt)
      target_precompile_headers(${target} REUSE_FROM qb_pch)
    endif()
  endforeach()
endfunction()

# Whether a target links Qt Core, directly or through the project's libraries.
function(_qb_uses_qt target result)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(library IN LISTS direct interface)
    if(library MATCHES "^Qt6::")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${library})
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported)
        _qb_uses_qt(${library} below)
        if(below)
          set(${result} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()
