cmake_minimum_required(VERSION 3.20)
# --fail-on-error (-e): every reply is still written, and the exit status is 1
# when any of them is an error.
# FILES,...|status without the option|status with it
set(cases
  "ok.jsonl|0|0"
  "comments.jsonl|0|1"
  "ok.jsonl,comments.jsonl|0|1")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 names)
  list(GET parts 1 plain_rc)
  list(GET parts 2 strict_rc)
  string(REPLACE "," ";" names "${names}")
  set(files "")
  foreach(f ${names})
    list(APPEND files ${DATA}/${f})
  endforeach()
  execute_process(COMMAND ${KESVO} ${files} OUTPUT_VARIABLE plain_out ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL plain_rc)
    message(FATAL_ERROR "kesvo ${names}: exit ${rc}, expected ${plain_rc}")
  endif()
  foreach(option --fail-on-error -e)
    execute_process(COMMAND ${KESVO} ${option} ${files} OUTPUT_VARIABLE out ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL strict_rc OR NOT out STREQUAL plain_out)
      message(FATAL_ERROR "kesvo ${option} ${names}: exit ${rc}, expected ${strict_rc}; output:\n${out}")
    endif()
  endforeach()
endforeach()
