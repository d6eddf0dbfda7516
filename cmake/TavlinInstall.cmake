# Install rules for the programs and their manual pages, evaluated after every folder so that each
# program installs as soon as its target exists; the AppStream metainfo, which names them, is made
# here too. The rest of the data (help, samples, icons, desktop entry) is installed by its own
# folder under resources/.
set(TAVLIN_PROVIDED_BINARIES "")
foreach(program tavlin tavlin-replay tavlin-hz tavlin-hostsim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(TARGET tavlin_man)
      install(FILES ${TAVLIN_MAN_DIR}/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    string(APPEND TAVLIN_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
  endif()
endforeach()

# The release's date, as in packaging/debian/changelog.
set(TAVLIN_RELEASE_DATE 2026-12-18)
set(metainfo_file ${CMAKE_BINARY_DIR}/desktop/${TAVLIN_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/tavlin.metainfo.xml.in ${metainfo_file} @ONLY)
install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
