# Run by CPack once the installation is staged for the Debian package: Debian keeps manual
# pages gzipped at the highest level, without the file's name or time inside (so the same
# sources give the same package).
set(page "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VELKARO_MANUAL_PAGE}")
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "No manual page at ${page} to compress")
endif()
execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${page} failed: ${result}")
endif()
