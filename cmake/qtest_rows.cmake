# A ctest test for each data row of a QtTest function, the rows read from the built test program
# (its -datatags list) each time ctest reads the tests: the rows are named once, in the C++ table.
#
# qtest_add_rows(<target> FUNCTION <test function> PREFIX <test name prefix>
#                [LABELS <labels...>] [COST <n>] [TIMEOUT <seconds>] [ENVIRONMENT <NAME=value...>])
#
# Each row becomes the test <PREFIX>_<the row's name, each run of characters other than letters
# and digits written "_">, which runs "<target> <function>:<row>". A program that is not built
# or lists no row of the function gives the one failing test <PREFIX>_rows instead.
#
# qtest_add_functions(<target> PREFIX <test name prefix> [LABELS ...] [COST <n>] [TIMEOUT <seconds>]
#                     [ENVIRONMENT ...])
#
# The same for each test function of the program (its -functions list): the test
# <PREFIX>_<function> runs "<target> <function>", so that ctest runs them side by side and each
# has its own time-out.
set(QTEST_ROWS_READER "${CMAKE_CURRENT_LIST_DIR}/qtest_rows_read.cmake")

function(qtest_add_rows target)
  cmake_parse_arguments(ARG "" "FUNCTION;PREFIX;COST;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_rows.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT "\
set(QTEST_ROWS_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QTEST_ROWS_FUNCTION [==[${ARG_FUNCTION}]==])
set(QTEST_ROWS_PREFIX [==[${ARG_PREFIX}]==])
set(QTEST_ROWS_LABELS [==[${ARG_LABELS}]==])
set(QTEST_ROWS_COST [==[${ARG_COST}]==])
set(QTEST_ROWS_TIMEOUT [==[${ARG_TIMEOUT}]==])
set(QTEST_ROWS_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(QTEST_ROWS_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${QTEST_ROWS_READER}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(qtest_add_functions target)
  qtest_add_rows(${target} FUNCTION "" ${ARGN})
endfunction()
