cmake_minimum_required(VERSION 3.20)
# Blank lines and lines starting with // (after blanks, if any) hold no
# request; a line holding a NUL byte is refused whole, not run up to the NUL.
execute_process(COMMAND ${KESVO} ${DATA}/comments.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${DATA}/comments.replies.jsonl expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
  message(FATAL_ERROR "kesvo comments.jsonl: exit ${rc}, errors [${err}], output:\n${out}")
endif()
