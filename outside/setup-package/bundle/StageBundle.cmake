# Stages the one-file set-up program's payload folder (cmake -P):
#   STAGE        the folder made afresh
#   BINARIES     programs and libraries: copied stripped, found beside each other only
#   SIGNED       names among them signed again over the stripped copy
#   FILES        files copied as they are
#   STRIP, OPENSSL, KEY
# (the lists separated by "|")
foreach(list BINARIES SIGNED FILES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
foreach(binary IN LISTS BINARIES)
  get_filename_component(name ${binary} NAME)
  execute_process(COMMAND ${STRIP} --strip-unneeded -o ${STAGE}/${name} ${binary} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${binary} cannot be stripped")
  endif()
  # Nothing of the build tree: the folder's own libraries only.
  file(RPATH_SET FILE ${STAGE}/${name} NEW_RPATH "$ORIGIN")
endforeach()
foreach(name IN LISTS SIGNED)
  execute_process(COMMAND ${OPENSSL} dgst -sha256 -sign ${KEY} -out ${STAGE}/${name}.sig ${STAGE}/${name}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} cannot be signed")
  endif()
endforeach()
foreach(f IN LISTS FILES)
  file(COPY ${f} DESTINATION ${STAGE})
endforeach()
