# Installs the build into a fresh prefix and runs the installed tools from
# there: their run paths must find the installed libraries, not the build's.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<fresh prefix> -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

# Nothing of the build tree may be needed: it is hidden by an empty library path.
set(ENV{LD_LIBRARY_PATH} "")
set(ENV{ZUVO_ROOT} ${PREFIX}/root)
file(MAKE_DIRECTORY ${PREFIX}/root)

execute_process(COMMAND ${PREFIX}/bin/zuvo-reg --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: zuvo-reg")
  message(FATAL_ERROR "installed zuvo-reg --help: exit ${rc}: ${out}${err}")
endif()

file(WRITE ${PREFIX}/plain.ini "[Section]\nKey=Value\n")
execute_process(COMMAND ${PREFIX}/bin/zuvo-cipher encrypt ${PREFIX}/plain.ini ${PREFIX}/plain.inf
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed zuvo-cipher encrypt: exit ${rc}: ${err}")
endif()
execute_process(COMMAND ${PREFIX}/bin/zuvo-cipher decrypt ${PREFIX}/plain.inf ${PREFIX}/back.ini
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ ${PREFIX}/back.ini back)
if(NOT rc EQUAL 0 OR NOT back STREQUAL "[Section]\nKey=Value\n")
  message(FATAL_ERROR "installed zuvo-cipher decrypt: exit ${rc}: ${err}")
endif()

# The run paths point inside the prefix.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/bin/zuvo-cipher RESOLVED_DEPENDENCIES_VAR resolved
     UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
  message(FATAL_ERROR "installed zuvo-cipher cannot find: ${unresolved}")
endif()
foreach(library IN LISTS resolved)
  if(NOT library MATCHES "^${PREFIX}/" AND library MATCHES "^${BUILD_DIR}/")
    message(FATAL_ERROR "installed zuvo-cipher loads ${library} from the build tree")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
