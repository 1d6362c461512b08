# Runs the game and checks how the run ended: the exit code, and a regular expression over
# its output. A must-fail scenario passes here only when it failed for the reason it names.
#   -DPROGRAM=... -DARGS="a;b;c" -DEXPECT_CODE=N -DEXPECT_OUTPUT=REGEX [-DDATA_DIR=...]
if(DATA_DIR)
  file(REMOVE_RECURSE ${DATA_DIR})
endif()
execute_process(
  COMMAND ${PROGRAM} ${ARGS}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)
message("${out}${err}")
if(NOT code STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "the run ended with ${code}, not ${EXPECT_CODE}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT_OUTPUT}")
endif()
