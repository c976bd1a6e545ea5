# The documents that an install or a package holds, made in the build tree:
# docs/quorvane.1, the manual page configured from docs/quorvane.1.in with
# the version of project() (QUORVANE_MAN_PAGE; the tests read it too).
set(QUORVANE_MAN_PAGE ${PROJECT_BINARY_DIR}/docs/quorvane.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/quorvane.1.in ${QUORVANE_MAN_PAGE} @ONLY)
