# Helpers that keep every folder's CMakeLists short and alike.

# Warnings for our own code; clang is the supported compiler.
function(lark_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Strict strings: no silent conversion between text and bytes (an implicit
# ASCII or UTF-8 guess, a URL parsed from any string), no narrowing argument
# in a connection, no Qt-only loops. Every library has them (lark_add_library);
# its precompiled header is built with the same definitions.
function(lark_strict_strings target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH QT_NO_JAVA_STYLE_ITERATORS)
endfunction()

# Precompiled headers: the standard library, Qt Core and QCoro headers that
# every unit parses, compiled twice for the whole tree: once for the libraries
# (cmake/pch/CMakeLists.txt) and once for the test code (lark_test_support).
# Every other target reuses one of them, so it must be compiled with the same
# optimisation level, position-independence and language options, and may only
# add macro definitions (clang rejects the header otherwise, -Winvalid-pch).
# The QML module's generated code has a header of its own (ui/qml).
# Set LARKSPIN_PCH=OFF to compare.
option(LARKSPIN_PCH "Precompile the headers every unit includes" ON)
function(lark_use_pch target from)
  if(LARKSPIN_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Test code is compiled for speed of building: the code under test comes from
# the optimised libraries, and a test's own frames need only file and line in a
# backtrace. This takes about 40 % off compiling a test unit.
function(lark_test_code target)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O0;-gline-tables-only>")
endfunction()

# Most of a library file's compile time goes to generating and optimising
# the inline and template code of the headers it shares with the library's
# other files: compile a few of them together, so that code is made once per
# batch. Where two files of one library define a helper
# of the same name at file scope (in an unnamed namespace or static), one of
# them is listed ALONE and compiled on its own.
option(LARKSPIN_UNITY_LIBRARIES "Compile the files of a library in batches" ON)

# Benchmark programs run optimised like the libraries they measure, and the
# libraries keep full debug information; a profile needs only file and line
# for a program's own frames. This takes about a sixth off compiling one.
function(lark_bench_code target)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-gline-tables-only>")
endfunction()

# lark_add_library(<name> [DIRS <sub-folders...>] [DEPS <targets...>] [ALONE <files...>])
# One static library per source folder, from every .cpp in that folder (and in
# the named sub-folders that belong to it). ALONE names files, relative to the
# folder, that stay out of the batches.
function(lark_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;ALONE" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(d ${ARG_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  # Recorded for the layering check (cmake/LarkspinLayering.cmake).
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY LARK_LIBRARY_FOLDERS "${folder}=${name}")
  set_property(GLOBAL PROPERTY LARK_SOURCES_${name} ${files})
  foreach(d ${ARG_DIRS})
    set_property(GLOBAL APPEND PROPERTY LARK_LIBRARY_FOLDERS "${folder}/${d}=${name}")
  endforeach()
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  if(NOT files)
    # Nothing compiled yet: still a target that carries the include path and deps.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${all})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  lark_set_warnings(${name})
  lark_strict_strings(${name})
  lark_use_pch(${name} lark_pch_libraries)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LARKSPIN_UNITY_LIBRARIES}
    UNITY_BUILD_BATCH_SIZE 8)
  list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  foreach(f ${ARG_ALONE})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "${name}: ALONE names ${f}, which does not exist")
    endif()
  endforeach()
  set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

option(LARKSPIN_UNITY_TESTS "Compile the test files of an executable in batches" ON)

# lark_add_tests(<folder> DEPS <targets...>)
# One GoogleTest executable per label for tests/<folder>: files ending in
# IntegrationTest.cpp are labelled integration, ViewTest.cpp view,
# DisplayTest.cpp display (windows on a virtual X display), the rest unit.
function(lark_add_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" stem ${folder})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(unit "")
  set(integration "")
  set(view "")
  set(display "")
  foreach(f ${all})
    if(f MATCHES "IntegrationTest\\.cpp$")
      list(APPEND integration ${f})
    elseif(f MATCHES "ViewTest\\.cpp$")
      list(APPEND view ${f})
    elseif(f MATCHES "DisplayTest\\.cpp$")
      list(APPEND display ${f})
    else()
      list(APPEND unit ${f})
    endif()
  endforeach()
  foreach(label unit integration view display)
    if(NOT ${label})
      continue()
    endif()
    if(label STREQUAL "unit")
      set(exe tests_${stem})
    else()
      set(exe tests_${stem}_${label})
    endif()
    add_executable(${exe} ${${label}})
    # View tests get a QApplication main, display tests one on a virtual X
    # display of their own; every other test a QCoreApplication.
    if(label STREQUAL "view")
      set(test_main lark_test_main_gui)
    elseif(label STREQUAL "display")
      set(test_main lark_test_main_display)
    else()
      set(test_main lark_test_main)
    endif()
    target_link_libraries(${exe} PRIVATE ${test_main} lark_test_support ${ARG_DEPS} GTest::gmock)
    lark_set_warnings(${exe})
    lark_test_code(${exe})
    lark_use_pch(${exe} lark_test_support)
    # A test file is short and most of its compile time goes to the headers of
    # the library under test: compile a few together in one unit.
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ${LARKSPIN_UNITY_TESTS}
      UNITY_BUILD_BATCH_SIZE 8)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
