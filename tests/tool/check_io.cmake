cmake_minimum_required(VERSION 3.20)
# What the tool cannot do is reported and fails the run: output that cannot
# be written (a full device), an input that cannot be read (a directory), a
# file that is missing. Error replies name their place on standard error as
# FILE:LINE: message; -q leaves those lines out, and standard output holds
# the replies alone either way.

# The replies of errors.jsonl, and where its errors come from.
set(replies "{\"ok\":true,\"value\":{\"a\":1,\"b\":2}}\n{\"ok\":false,\"error\":\"trailing comma at line 1 column 35\"}\n{\"ok\":false,\"error\":\"expected `\\\"` at line 1 column 42\"}\n")
set(places "${DATA}/errors.jsonl:4: trailing comma at line 1 column 35\n${DATA}/errors.jsonl:6: expected `\"` at line 1 column 42\n")

execute_process(COMMAND ${KESVO} ${DATA}/errors.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL replies OR NOT err STREQUAL places)
  message(FATAL_ERROR "kesvo errors.jsonl: exit ${rc}, output [${out}], errors [${err}]")
endif()
foreach(option -q --quiet)
  execute_process(COMMAND ${KESVO} ${option} ${DATA}/errors.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL replies OR NOT err STREQUAL "")
    message(FATAL_ERROR "kesvo ${option} errors.jsonl: exit ${rc}, output [${out}], errors [${err}]")
  endif()
endforeach()
# Standard input is named <stdin>; with --fail-on-error the status is 1.
execute_process(COMMAND ${KESVO} -e INPUT_FILE ${DATA}/errors.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "${DATA}/errors.jsonl" "<stdin>" stdin_places "${places}")
if(NOT rc EQUAL 1 OR NOT out STREQUAL replies OR NOT err STREQUAL stdin_places)
  message(FATAL_ERROR "kesvo -e < errors.jsonl: exit ${rc}, output [${out}], errors [${err}]")
endif()

# A full device: the replies are lost, so the run fails with the reason.
if(EXISTS /dev/full)
  foreach(args "${DATA}/ok.jsonl" "--version" "--help")
    execute_process(COMMAND ${KESVO} ${args} OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 1 OR NOT err STREQUAL "kesvo: cannot write the replies: No space left on device\n")
      message(FATAL_ERROR "kesvo ${args} > /dev/full: exit ${rc}, errors [${err}]")
    endif()
  endforeach()
endif()

# A directory opens but cannot be read: reported, the other files still run.
execute_process(COMMAND ${KESVO} ${DATA} ${DATA}/ok.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "kesvo: cannot read ${DATA}: Is a directory\n"
   OR NOT out STREQUAL "{\"ok\":true,\"value\":{\"a\":1,\"b\":2}}\n")
  message(FATAL_ERROR "kesvo DIR ok.jsonl: exit ${rc}, output [${out}], errors [${err}]")
endif()
