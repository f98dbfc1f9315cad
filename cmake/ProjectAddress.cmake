# CALVEX_HOMEPAGE: the project's web address, read from the one place that states it, the about
# window's maker notice (ui/shell/maker.h), for the metainfo and the package.
file(STRINGS ${PROJECT_SOURCE_DIR}/ui/shell/maker.h calvex_address_line
     REGEX "kWebAddress\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*kWebAddress\\[\\] = \"([^\"]+)\".*" "\\1" CALVEX_HOMEPAGE
                     "${calvex_address_line}")
if(NOT CALVEX_HOMEPAGE MATCHES "^https://[^\"]+/$")
  message(FATAL_ERROR "no web address (https://...) in ui/shell/maker.h's kWebAddress")
endif()

# CALVEX_PICTURES: where the published repository serves the README's pictures (docs/pictures) from
# its default branch, for the metainfo's screenshots. The repository is "calvex" under the owner
# whose pages the web address is.
if(NOT CALVEX_HOMEPAGE MATCHES "^https://([a-z0-9-]+)\\.github\\.io/$")
  message(FATAL_ERROR "the web address ${CALVEX_HOMEPAGE} names no GitHub owner")
endif()
set(CALVEX_REPOSITORY https://github.com/${CMAKE_MATCH_1}/calvex)
set(CALVEX_PICTURES https://raw.githubusercontent.com/${CMAKE_MATCH_1}/calvex/main/docs/pictures/)
