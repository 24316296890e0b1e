cmake_minimum_required(VERSION 3.20)
# kesvo trace on the lamp example: a brightness report is explained by the
# entity state field that reads the role's value and by the layout row that
# reads the state, each with its place in the pack; the classification of
# a pack whose DP type is misspelt tells which role binding passed over
# which DP.
get_filename_component(examples ${DATA}/../../examples ABSOLUTE)
execute_process(COMMAND ${KESVO} trace ${examples}/home-pack.json --device ${examples}/lamp.json
    --input "{\"type\":\"connected\"}" --now 1
    --input "{\"type\":\"message\",\"channel\":\"active\",\"json\":{\"22\":500}}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
foreach(line
    "get path=\"values.bright\" => 500.0   @ /entities/light/state/fields/brightness (${examples}/home-pack.json:24:25)"
    "get path=\"state.brightness\" => 500.0   @ /entities/light/layout/1/read (${examples}/home-pack.json:48:19)"
    "outputs: [{\"type\":\"value\",\"prop\":\"available\",\"value\":true},{\"type\":\"value\",\"prop\":\"brightness\",\"value\":500}]")
  string(FIND "${out}" "${line}\n" at)
  if(NOT rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "kesvo trace: exit ${rc}, no line\n${line}\nin the output:\n${out}")
  endif()
endforeach()

file(READ ${examples}/home-pack.json pack)
string(REPLACE "\"types\": [\"Boolean\"]" "\"types\": [\"boolean\"]" pack "${pack}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trace-pack.json "${pack}")
execute_process(COMMAND ${KESVO} trace ${CMAKE_CURRENT_BINARY_DIR}/trace-pack.json --device ${examples}/lamp.json
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(line "# role \"power\": no DP fits; switch_led has type \"Boolean\"; types wanted [\"boolean\"]; required: the variant does not match   @ /entities/light/variants/0/steps/0 (${CMAKE_CURRENT_BINARY_DIR}/trace-pack.json:14:13)")
string(FIND "${out}" "${line}\n" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "kesvo trace of a classification: exit ${rc}, no line\n${line}\nin the output:\n${out}")
endif()

# An expression given by its pointer, with variables of its own.
execute_process(COMMAND ${KESVO} trace ${examples}/home-pack.json --expr /entities/light/state/fields/brightness
    --context "{\"values\":{\"bright\":42}}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(expected "get path=\"values.bright\" => 42   @ /entities/light/state/fields/brightness (${examples}/home-pack.json:24:25)\nresult: 42\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "kesvo trace --expr: exit ${rc}, output:\n${out}")
endif()
