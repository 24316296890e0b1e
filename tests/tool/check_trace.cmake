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

# A program given by its pointer: each statement before it runs, then the
# effects of the run.
execute_process(COMMAND ${KESVO} trace ${examples}/home-pack.json --program /entities/light/actions/brightness
    --context "{\"args\":300,\"state\":{\"on\":false}}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(expected "not   @ /entities/light/actions/brightness/0/if (${examples}/home-pack.json:89:19)
  get path=\"state.on\" => false   @ /entities/light/actions/brightness/0/if/args/0 (${examples}/home-pack.json:89:42)
=> true
# {\"command\":{\"role\":\"power\",\"value\":true}}   @ /entities/light/actions/brightness/0/then/0 (${examples}/home-pack.json:90:22)
# {\"command\":{\"role\":\"bright\",\"value\":{\"op\":\"get\",\"path\":\"args\"}}}   @ /entities/light/actions/brightness/1 (${examples}/home-pack.json:92:11)
get path=\"args\" => 300   @ /entities/light/actions/brightness/1/command/value (${examples}/home-pack.json:92:51)
state: {\"on\":false}
commands: [{\"role\":\"power\",\"value\":true},{\"role\":\"bright\",\"value\":300}]
")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "kesvo trace --program: exit ${rc}, output:\n${out}")
endif()

# A program of machine statements given as JSON: "set" changes the state
# given in the context, the other effects are listed; a failing statement
# ends the run with its message and exit 1.
execute_process(COMMAND ${KESVO} trace ${examples}/home-pack.json --program
    "[{\"let\":\"x\",\"value\":{\"op\":\"add\",\"args\":[1,2]}},{\"set\":\"state.level\",\"value\":{\"op\":\"get\",\"path\":\"x\"}},{\"emit\":\"changed\",\"value\":true},{\"timer\":\"t\",\"after\":5},{\"send\":{\"code\":\"a\",\"value\":1}}]"
    --context "{\"state\":{\"old\":1}}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
set(expected "add => 3
# {\"set\":\"state.level\",\"value\":{\"op\":\"get\",\"path\":\"x\"}}
get path=\"x\" => 3
# {\"emit\":\"changed\",\"value\":true}
# {\"timer\":\"t\",\"after\":5}
# {\"send\":{\"code\":\"a\",\"value\":1}}
state: {\"old\":1,\"level\":3}
events: {\"changed\":true}
timers: {\"t\":5}
sends: [{\"code\":\"a\",\"value\":1}]
")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "kesvo trace --program with machine statements: exit ${rc}, output:\n${out}")
endif()
execute_process(COMMAND ${KESVO} trace ${examples}/home-pack.json --program "[{\"set\":\"other.x\",\"value\":1}]"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "# {\"set\":\"other.x\",\"value\":1}\nerror: rules can assign only state slots\n")
  message(FATAL_ERROR "kesvo trace --program of a failing statement: exit ${rc}, output:\n${out}")
endif()
