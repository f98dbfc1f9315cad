# CALVEX_HOMEPAGE: the project's web address, read from the one place that states it, the about
# window's maker notice (ui/shell/maker.h), for the metainfo and the package.
file(STRINGS ${PROJECT_SOURCE_DIR}/ui/shell/maker.h calvex_address_line
     REGEX "kWebAddress\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*kWebAddress\\[\\] = \"([^\"]+)\".*" "\\1" CALVEX_HOMEPAGE
                     "${calvex_address_line}")
if(NOT CALVEX_HOMEPAGE MATCHES "^https://[^\"]+/$")
  message(FATAL_ERROR "no web address (https://...) in ui/shell/maker.h's kWebAddress")
endif()
