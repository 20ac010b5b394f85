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

# The run paths point inside the prefix: the dynamic loader's own answer for
# every library the installed tool needs (asked without running the tool; a
# walk of the dependencies by CMake asks objdump about each of them, which
# took most of this test's time).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${PREFIX}/bin/zuvo-cipher
                RESULT_VARIABLE rc OUTPUT_VARIABLE loaded ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT loaded MATCHES "libUtils")
  message(FATAL_ERROR "installed zuvo-cipher: its libraries not listed: exit ${rc}: ${loaded}${err}")
endif()
string(REPLACE "\n" ";" lines "${loaded}")
foreach(line IN LISTS lines)
  if(line MATCHES "not found")
    message(FATAL_ERROR "installed zuvo-cipher cannot find: ${line}")
  endif()
  if(line MATCHES "=> ([^ ]+) ")
    set(library ${CMAKE_MATCH_1})
    if(NOT library MATCHES "^${PREFIX}/" AND library MATCHES "^${BUILD_DIR}/")
      message(FATAL_ERROR "installed zuvo-cipher loads ${library} from the build tree")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
