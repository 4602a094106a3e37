# Registers a GoogleTest program's tests with CTest one test suite at a time: each suite runs in one
# process of its own. A process per test paid the program's start (its libraries, and the window
# programs' QApplication and fonts) once per test, which under the sanitizers cost more than most tests
# themselves. The suites are listed after each build, by the program itself, as gtest_discover_tests
# does with single tests.
#
#   zt_add_suite_tests(<target> FILTER <negative gtest filter> ENVIRONMENT <var=value;...>)
#
# A CTest test is named after its suite ("Pinyin", "Typed/0"); `ctest -R '^Pinyin$'` runs one suite.
# One test of a suite is run by the program itself: `tests_text --gtest_filter='Pinyin.OneTest'`.
function(zt_add_suite_tests target)
  cmake_parse_arguments(arg "" "FILTER" "ENVIRONMENT" ${ARGN})
  # Semicolons in a custom command's argument would split it.
  string(REPLACE ";" "$<SEMICOLON>" environment "${arg_ENVIRONMENT}")
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${listing}"
      -D "FILTER=${arg_FILTER}"
      -D "ENVIRONMENT=${environment}"
      -D "WORKING_DIRECTORY=${CMAKE_SOURCE_DIR}"
      -P ${ZT_SUITE_TESTS_SCRIPT}
    BYPRODUCTS ${listing}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${listing}\")\n"
    "  include(\"${listing}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
set(ZT_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)
