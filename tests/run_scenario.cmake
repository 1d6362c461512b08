# Runs one scenario on a data folder of its own, emptied first, so every run starts as a first
# start. The game itself never empties a folder: only this test runner does.
#   cmake -DGAME=<harrowmere> -DSCENARIO=<file.scn> -DDATA_DIR=<folder> -P run_scenario.cmake
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
execute_process(COMMAND "${GAME}" --headless --scenario "${SCENARIO}" --data-dir "${DATA_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scenario ${SCENARIO}: exit status ${result}")
endif()
