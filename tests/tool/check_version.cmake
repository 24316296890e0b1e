cmake_minimum_required(VERSION 3.20)
# --version and -V print the tool's name and version.
foreach(option --version -V)
  execute_process(COMMAND ${KESVO} ${option} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "kesvo ${VERSION}\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "kesvo ${option}: exit ${rc}, output [${out}], errors [${err}]")
  endif()
endforeach()
