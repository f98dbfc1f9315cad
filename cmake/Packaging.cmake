# CPack settings for the Debian package: `cpack --config build/<preset>/CPackConfig.cmake`
# (scripts/package) builds calvex_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvex)
set(CPACK_PACKAGE_VENDOR "The Calvex developers")
set(CALVEX_MAINTAINER "The Calvex developers <calvex@users.noreply.github.com>"
    CACHE STRING "Maintainer line of the Debian package")
set(CPACK_PACKAGE_CONTACT "${CALVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Build, store and compute arithmetic equations")
set(CPACK_PACKAGE_DESCRIPTION
    "Calvex keeps a library of up to fifteen equations with their variables and computes\n\
them from the values you enter. A wizard builds new equations step by step, and the\n\
simplify window evaluates an expression one bracket group at a time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://calvex.github.io/)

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
