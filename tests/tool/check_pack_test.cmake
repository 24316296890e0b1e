cmake_minimum_required(VERSION 3.20)
# kesvo test on a copy of the example tests: they pass; with one expectation
# changed the run fails and shows the first difference; --update writes the
# engine's answer back, after which the file is the example again.
get_filename_component(examples ${DATA}/../../examples ABSOLUTE)
set(work ${CMAKE_CURRENT_BINARY_DIR}/pack_test_work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
foreach(f home.test.json home-pack.json lamp.json curtain.json)
  file(COPY ${examples}/${f} DESTINATION ${work})
endforeach()
set(test_file ${work}/home.test.json)

execute_process(COMMAND ${KESVO} test ${test_file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "2 passed, 0 failed\n")
  message(FATAL_ERROR "the example tests: exit ${rc}, output:\n${out}")
endif()

file(READ ${test_file} original)
string(REPLACE "\"reason\": \"10..1000\"" "\"reason\": \"10..999\"" changed "${original}")
if(changed STREQUAL original)
  message(FATAL_ERROR "the example tests no longer expect the reason 10..1000")
endif()
file(WRITE ${test_file} "${changed}")
execute_process(COMMAND ${KESVO} test ${test_file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(expected "FAIL ${test_file}: the lamp reports, dims and refuses too bright a value: step 5: outputs: /0/reason: expected \"10..999\", got \"10..1000\"
FAIL ${test_file}: the lamp reports, dims and refuses too bright a value: check 1: expect: /reason: expected \"10..999\", got \"10..1000\"
1 passed, 1 failed
")
if(NOT rc EQUAL 1 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "a changed expectation: exit ${rc}, output:\n${out}\nexpected:\n${expected}")
endif()

execute_process(COMMAND ${KESVO} test --update ${test_file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${test_file}: updated\n2 passed, 0 failed\n")
  message(FATAL_ERROR "--update: exit ${rc}, output:\n${out}")
endif()
file(READ ${test_file} updated)
if(NOT updated STREQUAL original)
  message(FATAL_ERROR "--update did not restore the example tests:\n${updated}")
endif()

# A file that cannot be read counts as no test and fails the run.
execute_process(COMMAND ${KESVO} test ${work}/missing.test.json OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "0 passed, 0 failed\n")
  message(FATAL_ERROR "a missing test file: exit ${rc}, output:\n${out}${err}")
endif()
