# The documents that an install or a package holds, made in the build tree:
# - docs/quorvane.1, the manual page configured from docs/quorvane.1.in with
#   the version of project() (QUORVANE_MAN_PAGE; the tests read it too);
# - for Linux, the page and debian/changelog compressed as Debian wants them
#   (gzip -9n: no name, no time stamp, so every build gives the same bytes),
#   the changelog as changelog.gz, the name a native package gives it;
# - for Windows, the page as plain text without overstrikes, for Notepad.
set(QUORVANE_MAN_PAGE ${PROJECT_BINARY_DIR}/docs/quorvane.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/quorvane.1.in ${QUORVANE_MAN_PAGE} @ONLY)

set(quorvane_to_file ${CMAKE_CURRENT_LIST_DIR}/command_output_to_file.cmake)
if(WIN32)
  find_program(QUORVANE_GROFF groff REQUIRED
               DOC "groff, for the manual as text in the Windows zip (Debian: groff-base)")
  set(QUORVANE_MANUAL_TEXT ${PROJECT_BINARY_DIR}/docs/quorvane.txt)
  # grotty -c -b -o -u: no escape sequences, no overstruck bold or underline.
  add_custom_command(OUTPUT ${QUORVANE_MANUAL_TEXT}
    COMMAND ${CMAKE_COMMAND}
            "-DCOMMAND=${QUORVANE_GROFF};-man;-Tascii;-P-cbou;${QUORVANE_MAN_PAGE}"
            -DOUTPUT=${QUORVANE_MANUAL_TEXT} -P ${quorvane_to_file}
    DEPENDS ${QUORVANE_MAN_PAGE} ${quorvane_to_file}
    COMMENT "The manual as plain text"
    VERBATIM)
  add_custom_target(quorvane_documents ALL DEPENDS ${QUORVANE_MANUAL_TEXT})
else()
  find_program(QUORVANE_GZIP gzip REQUIRED)
  set(QUORVANE_MAN_PAGE_GZ ${QUORVANE_MAN_PAGE}.gz)
  set(QUORVANE_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
  function(quorvane_gzip plain compressed)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${QUORVANE_GZIP};-9n;-c;${plain}"
              -DOUTPUT=${compressed} -P ${quorvane_to_file}
      DEPENDS ${plain} ${quorvane_to_file}
      VERBATIM)
  endfunction()
  quorvane_gzip(${QUORVANE_MAN_PAGE} ${QUORVANE_MAN_PAGE_GZ})
  quorvane_gzip(${PROJECT_SOURCE_DIR}/debian/changelog ${QUORVANE_CHANGELOG_GZ})
  add_custom_target(quorvane_documents ALL DEPENDS ${QUORVANE_MAN_PAGE_GZ} ${QUORVANE_CHANGELOG_GZ})
endif()
