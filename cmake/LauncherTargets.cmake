# Helpers shared by the folders' CMakeLists.

# launcher_program(<target> <output file name>): a program that lives in the
# program directory under the file name the game ships it with.
function(launcher_program target output_name)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LAUNCHER_PROGRAM_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${LAUNCHER_PROGRAM_DIR}
    OUTPUT_NAME "${output_name}"
    PREFIX "" SUFFIX "")
endfunction()

# launcher_test(<target> LABEL unit|integration|e2e SOURCES ... LIBS ...
#               [RUN_SERIAL])
# One GoogleTest executable; every test case becomes a CTest test carrying
# the label, and in a Windows build the label windows as well (the cases and
# their discovery run under Wine through the toolchain's emulator). Tests
# find the build tree through the compile definitions below; under Wine the
# build machine's root is drive Z:. RUN_SERIAL: the cases run alone (they
# act on machine-wide state such as processes by name).
function(launcher_test target)
  cmake_parse_arguments(T "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(drive)
  if(WIN32)
    set(drive Z:)
  endif()
  target_compile_definitions(${target} PRIVATE
    LAUNCHER_PROGRAM_DIR="${drive}${LAUNCHER_PROGRAM_DIR}/"
    LAUNCHER_TOOLS_DIR="${drive}${LAUNCHER_TOOLS_DIR}/"
    LAUNCHER_SOURCE_DIR="${drive}${PROJECT_SOURCE_DIR}/"
    LAUNCHER_BINARY_DIR="${drive}${PROJECT_BINARY_DIR}/")
  set(serial)
  if(T_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  # NO_PRETTY_VALUES: a case is named by its parameter's name, never by a
  # dump of the parameter's bytes.
  gtest_discover_tests(${target} NO_PRETTY_VALUES
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${serial}
    DISCOVERY_TIMEOUT 60)
  if(WIN32)
    # A second label cannot pass through gtest_discover_tests (its list is
    # flattened on the way), so a script CTest reads after the discovered
    # tests gives them both.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${labels_file}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${T_LABEL};windows\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# launcher_system_sources(<list variable>): keeps the implementation files
# of the system being built for. Where a facility differs, foo.cpp holds
# what both systems share, foo_posix.cpp (or foo_linux.cpp) and foo_win.cpp
# the system's own calls.
function(launcher_system_sources var)
  set(sources ${${var}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_(posix|linux)\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
