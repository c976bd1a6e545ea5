# The Debian package, made by `cpack -G DEB` in a release build (the `package`
# workflow preset, tools/build-deb.sh). It holds what cmake/install.cmake
# installs, under /usr; its dependencies come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-indenter for dBASE program files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvane re-indents every *.prg file of the current directory: three\n"
    "blanks for each open DO WHILE, IF / ELSE and DO CASE / CASE block, one\n"
    "blank after a leading @, and CR LF at the end of every line. Each file\n"
    "is first copied to its .BAK backup, which keeps its date and time.\n"
    "It shows its screens in a terminal, or runs quietly with its output\n"
    "redirected; --check reports without rewriting, - filters one program.")
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@users.noreply.c-seed-606571a6.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
