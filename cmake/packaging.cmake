# The Debian package, made by `cpack -G DEB` in a release build (the `package`
# workflow preset, tools/build-deb.sh). It holds what cmake/install.cmake
# installs, under /usr; its dependencies come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-indenter for dBASE program files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvane re-indents every *.prg file of the current directory: three blanks for each\n"
    "open DO WHILE, IF / ELSE and DO CASE / CASE block, one blank after a leading @, and\n"
    "CR LF at the end of every line. Each file is first copied to its .BAK backup, which\n"
    "keeps its date and time. It runs in a terminal, showing its screens there, or with\n"
    "its output redirected; --check reports without rewriting, and - filters one program.")
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@users.noreply.c-seed-606571a6.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
