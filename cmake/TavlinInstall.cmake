# Install rules for the programs and their manual pages, evaluated after every folder so that each
# program installs as soon as its target exists. The data (help, samples, icons, desktop entry,
# metainfo) is installed by its own folder under resources/.
foreach(program tavlin tavlin-replay tavlin-hz tavlin-hostsim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(DEFINED TAVLIN_MAN_DIR)
      install(FILES ${TAVLIN_MAN_DIR}/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()
