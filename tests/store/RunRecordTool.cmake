# Runs qob-record once and checks its exit status and output.
#   cmake -DEXPECT_STATUS=n -DOUTPUT_PATH=path [-DEXPECT_OUT=text] [-DEXPECT_OUT_FILE=path]
#         [-DEXPECT_OUT_MATCH=regex] [-DEXPECT_ERR_MATCH=regex] [-DINPUT_FILE=path]
#         -P RunRecordTool.cmake -- [EMULATOR...] TOOL ARG...
# In EXPECT_OUT a "@" stands for a line end. Without the "--", CMake would take
# options such as --help for itself. Standard output goes through the file
# OUTPUT_PATH and is compared as it is: an OUTPUT_VARIABLE would lose each "\r"
# before a line end.
set(command "")
set(state before)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
  if(state STREQUAL "take")
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(state STREQUAL "script" AND CMAKE_ARGV${i} STREQUAL "--")
    set(state take)
  elseif(CMAKE_ARGV${i} MATCHES "RunRecordTool\\.cmake$")
    set(state script)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "no tool given after --")
endif()

set(input_args "")
if(DEFINED INPUT_FILE)
  set(input_args INPUT_FILE "${INPUT_FILE}")
endif()
get_filename_component(output_folder "${OUTPUT_PATH}" DIRECTORY)
file(MAKE_DIRECTORY "${output_folder}")
execute_process(COMMAND ${command} ${input_args}
                RESULT_VARIABLE status OUTPUT_FILE "${OUTPUT_PATH}" ERROR_VARIABLE err)
# Compared as hexadecimal digits: CMake drops the "\r" of "\r\n" from every text it
# reads, even with file(READ).
file(READ "${OUTPUT_PATH}" out_hex HEX)
file(READ "${OUTPUT_PATH}" out)

set(problems "")
if(NOT status STREQUAL "${EXPECT_STATUS}")
  string(APPEND problems "exit status ${status}, expected ${EXPECT_STATUS}\n")
endif()
if(out_hex MATCHES "^(..)*0d")
  string(APPEND problems "standard output holds a carriage return\n")
endif()
if(DEFINED EXPECT_OUT)
  string(REPLACE "@" "\n" expected "${EXPECT_OUT}")
  string(HEX "${expected}" expected_hex)
  if(NOT out_hex STREQUAL expected_hex)
    string(APPEND problems "standard output differs; expected:\n${expected}\n")
  endif()
endif()
if(DEFINED EXPECT_OUT_FILE)
  file(READ "${EXPECT_OUT_FILE}" expected_hex HEX)
  if(NOT out_hex STREQUAL expected_hex)
    file(READ "${EXPECT_OUT_FILE}" expected)
    string(APPEND problems "standard output differs from ${EXPECT_OUT_FILE}:\n${expected}\n")
  endif()
endif()
if(DEFINED EXPECT_OUT_MATCH AND NOT out MATCHES "${EXPECT_OUT_MATCH}")
  string(APPEND problems "standard output does not match ${EXPECT_OUT_MATCH}\n")
endif()
if(DEFINED EXPECT_ERR_MATCH AND NOT err MATCHES "${EXPECT_ERR_MATCH}")
  string(APPEND problems "standard error does not match ${EXPECT_ERR_MATCH}\n")
endif()
if(problems)
  message(FATAL_ERROR "${command}\n${problems}--- standard output:\n${out}--- standard error:\n${err}")
endif()
