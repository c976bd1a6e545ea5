# What `cmake --install` and the package put where, under CMAKE_INSTALL_PREFIX
# in the GNU layout: the program in bin/, its manual page in share/man/man1/,
# the README in share/doc/quorvane/. Developer programs (tools/) and the tests
# are never installed.
include(GNUInstallDirs)

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUORVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)
