# Installs the build under a staging folder (DESTDIR) and checks the desktop
# entries there: the menu's and the log-on start's Exec lines name the
# installed program, the log-on start's with /startup.
# cmake -DBUILD_DIR=... -DSTAGE=... -DPREFIX=... -DSYSCONFDIR=... -P this file
foreach(name BUILD_DIR STAGE PREFIX SYSCONFDIR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${STAGE}" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(program "${PREFIX}/lib/melvane/Melvane")
if(NOT EXISTS "${STAGE}${program}")
  message(FATAL_ERROR "The program is not installed at ${program}")
endif()

# The Exec lines of `entry` (a path under the prefix or the system folders),
# in their order.
function(exec_lines entry out)
  if(NOT EXISTS "${STAGE}${entry}")
    message(FATAL_ERROR "Not installed: ${entry}")
  endif()
  file(STRINGS "${STAGE}${entry}" lines REGEX "^Exec=")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

exec_lines("${PREFIX}/share/applications/melvane.desktop" menu)
set(expected "Exec=${program};Exec=${program} /showFolders")
if(NOT menu STREQUAL expected)
  message(FATAL_ERROR "The menu entry runs \"${menu}\", not \"${expected}\"")
endif()

exec_lines("${SYSCONFDIR}/xdg/autostart/melvane.desktop" autostart)
set(expected "Exec=${program} /startup")
if(NOT autostart STREQUAL expected)
  message(FATAL_ERROR "The log-on start runs \"${autostart}\", not \"${expected}\"")
endif()
message(STATUS "Installed entries run ${program}")
