# A Debian package of the installation (scripts/package). Its dependencies are
# the Debian packages that hold the shared libraries the programs link, as
# dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovra-suite)
set(CPACK_PACKAGE_VENDOR "Varkel Inc")
set(CPACK_PACKAGE_CONTACT "Kovra camera suite developers <kovra-suite@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Find, configure and acquire from Kovra and GigE Vision cameras")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries live in the program folder and are found there through the
# programs' run path, not through the system's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/bin/cameras)
include(CPack)
