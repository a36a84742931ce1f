# One static library per source folder: every .cpp directly in the folder
# belongs to it, so adding a file needs no edit here.
#   pg_module(<target> <folder> [DEPS <targets...>])
#   Sources named main.cpp are left out: they belong to an executable.
function(pg_module target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  pg_moc_if_qt_folder(${target} ${folder})
  if(folder MATCHES "(^|/)qt$")
    # The widget headers take most of a qt/ file's compile: each library
    # reads them once. Its own, not shared: the Qt modules a library links
    # change the macros the headers see.
    target_precompile_headers(${target} PRIVATE ${PIGMORA_QT_PCH})
  elseif(PIGMORA_LIB_PCH)
    target_precompile_headers(${target} PRIVATE ${PIGMORA_STD_PCH})
  endif()
endfunction()

# The standard headers most library files reach, through their own includes or
# the project's headers: reading them was over half of a typical library
# file's compile in the sanitizer build. Precompiled only where asked
# (PIGMORA_LIB_PCH, the CI build): a build without it compiles each file with
# the includes it names alone, so a missing include still shows.
set(PIGMORA_STD_PCH <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <memory>
    <new> <ostream> <stdexcept> <string> <string_view> <system_error> <tuple> <unordered_map>
    <vector>)

# The Qt headers most files of the qt/ libraries include.
set(PIGMORA_QT_PCH <QApplication> <QWidget> <QDialog> <QDialogButtonBox> <QLabel> <QPainter> <QMouseEvent>
    <QMenu> <QAction> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QComboBox> <QSpinBox> <QPushButton>
    <QTimer> <QPointer> <QString>)

# Classes with Q_OBJECT live in qt/ folders only: their library and their test
# program run moc; every other target skips the moc step, which would make it
# wait for all the libraries it links before compiling a single file.
function(pg_moc_if_qt_folder target folder)
  if(folder MATCHES "(^|/)qt$")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# What every test translation unit is compiled with, the shared precompiled
# header's carrier (pg_test_support) included, so that one header serves all
# test programs without Qt.
set(PIGMORA_TEST_PCH <gtest/gtest.h> <gmock/gmock.h>)
function(pg_test_compile_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE PIGMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# Test programs compile their files in batches (one translation unit per
# PIGMORA_TEST_BATCH files) over a precompiled header of the test framework
# and, in qt/ folders, of the Qt modules the tests use. Test code is compiled
# without optimisation; the libraries under test keep theirs. Files of one
# program therefore share a translation unit: file-local helpers live in a
# namespace named after the file (see docs/conventions.md).
option(PIGMORA_UNITY_TESTS "Compile each test program's files in batches" ON)
set(PIGMORA_TEST_BATCH 8 CACHE STRING "Test files per batch of a test program")

# Whether a file reaches the document's header (document/paper.h) through its
# quoted includes, each looked up beside the including file, in tests/ and in
# src/. Answers are kept per file for the whole configure run.
function(pg_reaches_document file out)
  string(MD5 key "${file}")
  get_property(known GLOBAL PROPERTY PG_REACHES_DOCUMENT_${key})
  if(DEFINED known AND NOT known STREQUAL "")
    set(${out} ${known} PARENT_SCOPE)
    return()
  endif()
  # An include circle ends here: a header being read counts as not reaching.
  set_property(GLOBAL PROPERTY PG_REACHES_DOCUMENT_${key} 0)
  set(reaches 0)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(header STREQUAL "document/paper.h")
      set(reaches 1)
      break()
    endif()
    foreach(root IN ITEMS "${dir}" "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
      if(EXISTS "${root}/${header}" AND NOT IS_DIRECTORY "${root}/${header}")
        pg_reaches_document("${root}/${header}" found)
        if(found)
          set(reaches 1)
        endif()
        break()
      endif()
    endforeach()
    if(reaches)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY PG_REACHES_DOCUMENT_${key} ${reaches})
  set(${out} ${reaches} PARENT_SCOPE)
endfunction()

# Puts a test program's files that reach the document's header ahead of the
# others, each group in its own order, so that they fill as few batches as
# they can: every batch one of them joins reads the document's header, which
# most of the program's libraries never need. Which batch a file lands in
# is fixed when CMake configures; a file that starts using the document
# only costs a batch until the next configure.
function(pg_document_files_first list_var)
  set(first "")
  set(rest "")
  foreach(file IN LISTS ${list_var})
    pg_reaches_document("${file}" reaches)
    if(reaches)
      list(APPEND first "${file}")
    else()
      list(APPEND rest "${file}")
    endif()
  endforeach()
  set(${list_var} ${first} ${rest} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder, every .cpp in it, registered with ctest
# suite by suite.
#   pg_test_folder(<folder> [PAINTS] DEPS <targets...>)
# PAINTS: the program's documents paint; it runs with the tiles a stroke's
# flow image has not loaded poisoned (tests/test_support/flow_poison.cpp).
function(pg_test_folder folder)
  cmake_parse_arguments(ARG "PAINTS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  pg_document_files_first(sources)
  string(REPLACE "/" "_" name "test_${folder}")
  if(ARG_PAINTS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/test_support/flow_poison.cpp)
  endif()
  add_executable(${name} ${sources})
  pg_test_compile_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pg_test_support GTest::gtest_main)
  pg_moc_if_qt_folder(${name} ${folder})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${PIGMORA_UNITY_TESTS}
                                           UNITY_BUILD_BATCH_SIZE ${PIGMORA_TEST_BATCH})
  if(folder MATCHES "(^|/)qt$")
    # Each Qt test program has its own: the Qt modules it links change what
    # the QtTest header declares.
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
    target_precompile_headers(${name} PRIVATE ${PIGMORA_TEST_PCH}
      <QApplication> <QWidget> <QAction> <QMenu> <QPushButton> <QSpinBox> <QComboBox> <QTimer> <QTest>)
  else()
    target_precompile_headers(${name} REUSE_FROM pg_test_support)
  endif()
  pg_test_suites(${name} ${folder})
endfunction()

# Registers a test program's GoogleTest suites with ctest, named
# <folder>/<suite> (two programs may have a suite of the same name); small
# suites run together (<folder>/<suite>+<suite>...), long ones in shards
# (<folder>/<suite>:<n>). Not per test: a test program built with the
# sanitizers takes a quarter to half a second of CPU just to start, which over
# some three thousand tests cost more than the tests themselves. The suites are
# listed when ctest starts, so a new test needs no reconfigure. One test alone:
# run the program with --gtest_filter=Suite.Test.
function(pg_test_suites target folder)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(prefix \"${folder}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
