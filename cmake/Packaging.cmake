# CPack settings for the Debian package: `cpack --config build/<preset>/CPackConfig.cmake`
# (scripts/package) builds calvex_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvex)
set(CPACK_PACKAGE_VENDOR "The Calvex developers")
set(CALVEX_MAINTAINER "The Calvex developers <calvex@users.noreply.github.com>"
    CACHE STRING "Maintainer line of the Debian package")
set(CPACK_PACKAGE_CONTACT "${CALVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Build, store and compute arithmetic equations")
# dpkg shows the description in a terminal: lines stay well within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Calvex keeps a library of up to fifteen equations with their variables\n\
and computes them from the values you enter. A wizard builds new\n\
equations step by step, and the simplify window evaluates an expression\n\
one bracket group at a time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
include(${CMAKE_CURRENT_LIST_DIR}/ProjectAddress.cmake)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CALVEX_HOMEPAGE})

# The licence and the changelog in the places and forms Debian's policy names: the copyright file in
# the machine-readable format, holding LICENSE's text (the MIT licence, "Expat" in that format),
# and the changelog compressed without a time stamp. They install with every install.
include(GNUInstallDirs)
set(calvex_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/calvex)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE calvex_license_text)
string(STRIP "${calvex_license_text}" calvex_license_text)
# In the copyright format a licence's text is indented by one blank, and an empty line is " .".
string(REGEX REPLACE "\n\n" "\n.\n" calvex_license_text "${calvex_license_text}")
string(REGEX REPLACE "\n" "\n " calvex_license_text " ${calvex_license_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright
               @ONLY)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog calvex_changelog_top LIMIT_COUNT 1)
if(NOT calvex_changelog_top MATCHES "^calvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog starts with \"${calvex_changelog_top}\": "
                      "give version ${PROJECT_VERSION} an entry of its own")
endif()
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  COMMENT "Compressing the changelog")
add_custom_target(calvex_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_dependencies(calvex calvex_changelog)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${calvex_doc_dir})

# fontconfig finds the fonts the windows name at run time, so no linked library reveals them; they
# are listed by hand. (The pictures' own text is rendered into them at build time.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
# dpkg-shlibdeps (dpkg-dev, with file) derives the Qt libraries (libqt6gui6 also brings the X11
# platform) and the C and C++ runtime, each at the version the binary needs. Without it, the Qt
# modules the program links and the runtime of Debian 12 are listed by hand; the SVG module only
# renders the pictures at build time.
find_program(CALVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CALVEX_FILE file)
if(CALVEX_DPKG_SHLIBDEPS AND CALVEX_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps or file missing: the package lists its libraries by hand")
  foreach(module IN ITEMS Widgets Gui Core)
    string(TOLOWER ${module} lower)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6${lower}6 (>= 6.4)")
  endforeach()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libstdc++6 (>= 12), libgcc-s1 (>= 3.0), libc6 (>= 2.34)")
endif()

include(CPack)
