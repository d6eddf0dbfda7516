# Where an installation puts things (the usual GNUInstallDirs), and what the programs need to know
# of it to find their data from their own location at any prefix.
include(GNUInstallDirs)
# Reverse-DNS id of the desktop entry, the AppStream component and the icons.
set(TAVLIN_APP_ID org.tavlin.Tavlin)
set(TAVLIN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tavlin)
file(RELATIVE_PATH TAVLIN_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tavlin)
# Where the build puts the manual pages (resources/man) for the install rules.
set(TAVLIN_MAN_DIR ${CMAKE_BINARY_DIR}/man)
