# What `cmake --install` and the packages put where (the documents come from
# cmake/documents.cmake). Developer programs (tools/) and the tests are never
# installed.
# - Linux, under CMAKE_INSTALL_PREFIX in the GNU layout, as the Debian package
#   holds it: the program in bin/, its manual page compressed in
#   share/man/man1/, the README, the copyright file and the changelog in
#   share/doc/quorvane/, and the pages of docs/ that the README links in
#   share/doc/quorvane/docs/, so that its links lead somewhere.
# - Windows, for the zip: one folder holding quorvane.exe, README.md, LICENSE
#   and the manual as text, so that the folder is what goes on PATH, and the
#   README's pages in docs/ under it.
include(GNUInstallDirs)
file(GLOB quorvane_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)

if(WIN32)
  install(TARGETS quorvane RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${QUORVANE_MANUAL_TEXT}
          DESTINATION .)
  install(FILES ${quorvane_doc_pages} DESTINATION docs)
else()
  install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripping install (--strip, and CPack's) also drops the compilers'
  # .comment notes, which nothing reads, as Debian's own dh_strip does.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvane\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  install(FILES ${QUORVANE_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/debian/copyright ${QUORVANE_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)
  install(FILES ${quorvane_doc_pages} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane/docs)
endif()
