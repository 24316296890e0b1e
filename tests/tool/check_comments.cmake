cmake_minimum_required(VERSION 3.20)
# Blank lines and lines starting with // (after blanks, if any) hold no
# request; a line holding a NUL byte is refused whole, not run up to the NUL.
# Each error reply also gets FILE:LINE: message on standard error, with the
# line of the file the request came from (comments and blank lines counted).
file(READ ${DATA}/comments.replies.jsonl expected)
set(expected_err "${DATA}/comments.jsonl:8: request holds a NUL byte\n${DATA}/comments.jsonl:9: unknown engine operation\n")
execute_process(COMMAND ${KESVO} ${DATA}/comments.jsonl OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL expected_err)
  message(FATAL_ERROR "kesvo comments.jsonl: exit ${rc}, errors [${err}], output:\n${out}")
endif()
