# Run by CPack once the package's files are staged, stripped as they ship:
# signs the plug-in the installed runner loads when it removes the product
# (its signature must be of the stripped file).
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT staged)
  set(staged "${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(GLOB_RECURSE helpers "${staged}/*/libHelper.so" "${staged}/libHelper.so")
foreach(helper IN LISTS helpers)
  execute_process(COMMAND "${CPACK_ZUVO_OPENSSL}" dgst -sha256 -sign "${CPACK_ZUVO_SIGNING_KEY}" -out "${helper}.sig" "${helper}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Signing ${helper} failed")
  endif()
endforeach()
