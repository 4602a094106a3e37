# Run after a test program is built (cmake -P): asks the program for its tests and writes one CTest
# test per suite into OUTPUT. Takes PROGRAM, OUTPUT, FILTER (tests not to list, a gtest filter),
# ENVIRONMENT (a list of VAR=value) and WORKING_DIRECTORY.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${PROGRAM} --gtest_list_tests "--gtest_filter=-${FILTER}"
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  OUTPUT_VARIABLE listed
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ended with ${status}:\n${listed}\n${errors}")
endif()

# A suite's line starts in the first column ("Suite.", "Prefix/Suite.", "Typed/0.  # TypeParam = …");
# its tests follow, indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." heads "${listed}")
set(suites)
foreach(head IN LISTS heads)
  string(STRIP "${head}" head)
  string(REGEX REPLACE "\\.$" "" suite "${head}")
  list(APPEND suites ${suite})
endforeach()
list(REMOVE_DUPLICATES suites)

set(content "# Written by ListSuites.cmake after the program was built.\n")
foreach(suite IN LISTS suites)
  string(APPEND content
    "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*-${FILTER}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
endforeach()
file(WRITE ${OUTPUT} "${content}")
