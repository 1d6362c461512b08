# Installs the build into a fresh DESTDIR, then runs the installed program headless and checks
# that it read its data from the installed share folder, not from the source tree.
#   cmake -DBUILD_DIR=... -DDEST=... -P install_run.cmake
file(REMOVE_RECURSE ${DEST})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f bin/harrowmere share/harrowmere/data/campaign.json share/harrowmere/data/kit.json
          share/harrowmere/data/links.json share/applications/harrowmere.desktop
          share/icons/hicolor/256x256/apps/harrowmere.png)
  if(NOT EXISTS ${DEST}/usr/${f})
    message(FATAL_ERROR "not installed: /usr/${f}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=HM_DATA_DIR HM_FRESH=1
                        ${DEST}/usr/bin/harrowmere --headless --frames 120
                        --data-dir ${DEST}/home
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program exited with ${rc}:\n${out}\n${err}")
endif()
file(READ ${DEST}/home/harrowmere.log log)
string(FIND "${log}" "game data from ${DEST}/usr/share/harrowmere/data" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed program did not read its installed data:\n${log}")
endif()
string(FIND "${log}" "data: cannot open" missing)
if(NOT missing EQUAL -1)
  message(FATAL_ERROR "the installed program missed a data file:\n${log}")
endif()
