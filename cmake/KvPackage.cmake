# A Debian package of the installation (scripts/package). Its dependencies are
# the Debian packages that hold the shared libraries the programs link, as
# dpkg-shlibdeps finds them, and those of the libraries opened later.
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
# The libraries the programs open only when they need them (libcurl for a
# GenICam file on an http: URL, libtiff for TIFF files, libxml2 for the
# toolkit's XML documents, FFmpeg for movies) are not linked, so
# dpkg-shlibdeps cannot see them: their packages are named here, by the
# sonames the programs open.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_OPENED_LATER REQUIRED libavformat libavcodec libswscale libavutil)
set(kv_opened_later libcurl4 libtiff6 libxml2)
foreach(library avformat avcodec swscale avutil)
  string(REGEX MATCH "^[0-9]+" major "${KV_OPENED_LATER_lib${library}_VERSION}")
  list(APPEND kv_opened_later lib${library}${major})
endforeach()
list(JOIN kv_opened_later ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
