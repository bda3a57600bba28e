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
# the label. Tests find the build tree through the environment. RUN_SERIAL:
# the cases run alone (they act on machine-wide state such as processes by
# name).
function(launcher_test target)
  cmake_parse_arguments(T "RUN_SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    LAUNCHER_PROGRAM_DIR="${LAUNCHER_PROGRAM_DIR}/"
    LAUNCHER_TOOLS_DIR="${LAUNCHER_TOOLS_DIR}/"
    LAUNCHER_SOURCE_DIR="${PROJECT_SOURCE_DIR}/"
    LAUNCHER_BINARY_DIR="${PROJECT_BINARY_DIR}/")
  set(serial)
  if(T_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${serial}
    DISCOVERY_TIMEOUT 60)
endfunction()
