cmake_minimum_required(VERSION 3.20)
# An unknown option is a usage error: exit 2, one line on standard error that
# points to -h, nothing run. "--" ends the options; a file that cannot be read is
# reported, the others still run, and the exit status is 1.
foreach(option --bogus -x --fail-on-errors --version=1)
  execute_process(COMMAND ${KESVO} ${option} ${DATA}/ok.jsonl
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "")
    message(FATAL_ERROR "kesvo ${option}: exit ${rc}, output [${out}]")
  endif()
  if(NOT err STREQUAL "kesvo: unknown option ${option} (kesvo -h lists the options)\n")
    message(FATAL_ERROR "kesvo ${option}: errors [${err}]")
  endif()
endforeach()

execute_process(COMMAND ${KESVO} -- ${DATA}/missing.jsonl ${DATA}/ok.jsonl
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "kesvo: cannot open ${DATA}/missing.jsonl: No such file or directory\n"
   OR NOT out STREQUAL "{\"ok\":true,\"value\":{\"a\":1,\"b\":2}}\n")
  message(FATAL_ERROR "kesvo -- missing ok: exit ${rc}, output [${out}], errors [${err}]")
endif()

# Standard input, named or not.
foreach(args "" "-")
  execute_process(COMMAND ${KESVO} ${args} INPUT_FILE ${DATA}/ok.jsonl OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "{\"ok\":true,\"value\":{\"a\":1,\"b\":2}}\n")
    message(FATAL_ERROR "kesvo ${args} < ok.jsonl: exit ${rc}, output [${out}]")
  endif()
endforeach()
