# Run by CTest before the tests (see zarin_suite_tests in zarin.cmake): lists the test
# program's cases and writes one test per GoogleTest suite, which runs the suite's cases in one
# process. A sanitizer-built program spends about half a processor-second starting and leaving
# (its shadow memory, the leak check at exit), so a process per case spent most of the
# sanitizer suite's time on starts; the cases of a suite share a fixture and run together in
# any GoogleTest run anyway.
#
# Inputs: PROGRAM, LIST_FILE (written), WORKING_DIRECTORY, FIXTURES (the fixture folder the
# cases find through ZARIN_TEST_FIXTURES).
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${errors}")
endif()
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(content "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends in a dot (a typed suite adds a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      continue()
    endif()
    string(APPEND content
      "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
      "ENVIRONMENT [==[ZARIN_TEST_FIXTURES=${FIXTURES}]==] TIMEOUT 1800)\n")
  endif()
endforeach()
file(WRITE "${LIST_FILE}" "${content}")
