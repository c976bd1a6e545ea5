# The packages, made by CPack from what cmake/install.cmake installs, stripped:
# - from a Linux release build, the Debian package (`cpack -G DEB`: the
#   `package` workflow preset, tools/build-deb.sh), under /usr, its
#   dependencies from dpkg-shlibdeps (dpkg-dev);
# - from a Windows build, quorvane-VERSION-win64.zip (the `zip` workflow
#   preset, tools/build-zip.sh), one folder of that name inside.
# The licence is MIT (LICENSE); the Debian package carries it in its
# machine-readable copyright file (debian/copyright).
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
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  math(EXPR quorvane_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_PACKAGE_FILE_NAME quorvane-${PROJECT_VERSION}-win${quorvane_bits})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The package is native (the project makes it from its own tree), so its
  # version is the program's, without a Debian revision, and its changelog
  # is changelog.gz. debian/changelog is the package's history; its latest
  # entry must be the version being packaged, so a new version cannot be
  # packaged without one.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog quorvane_latest_entry LIMIT_COUNT 1)
  string(FIND "${quorvane_latest_entry}" "quorvane (${PROJECT_VERSION}) " at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "debian/changelog begins with \"${quorvane_latest_entry}\": "
                        "add an entry for quorvane (${PROJECT_VERSION}) at its top")
  endif()
endif()
include(CPack)
