# The manual pages and the Debian package's documents, made at build time:
#   man/<program>.1.gz   from the program's own --help and --version (help2man) and the sections
#                        in docs/man/<program>.h2m (exit status, files, examples), so a page
#                        cannot drift from the options the program takes
#   doc/changelog.gz     the package's changelog in Debian's format, from CHANGELOG.md
#   doc/copyright        in Debian's machine-readable format, the licence terms taken from LICENSE
# Gzipped as Debian wants them: -9n (no name, no time stamp).
find_program(DD_HELP2MAN help2man REQUIRED)
find_program(DD_GZIP gzip REQUIRED)

set(DD_MAINTAINER "DriveDesk maintainers <maintainers@drivedesk.org>")
set(DD_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
set(DD_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(DD_MAN_PAGES)

# help2man runs the program for --help (or the option given) and --version: without a display,
# and in a sanitizer build without the leak check at exit, which would only slow the run down.
foreach(program drivedesk drivectl drivesim)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${DD_MAN_DIR}/${program}.1)
  set(include ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
  set(help_option --help)
  if(program STREQUAL drivectl)
    set(help_option --help-all) # every command with its options, not only the list of commands
  endif()
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DD_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${DD_HELP2MAN} --no-info --section=1 "--source=DriveDesk ${PROJECT_VERSION}"
            --help-option=${help_option} --include=${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${DD_GZIP} -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Manual page ${program}(1)"
    VERBATIM)
  list(APPEND DD_MAN_PAGES ${page}.gz)
endforeach()

add_custom_command(
  OUTPUT ${DD_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DD_DOC_DIR}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md drivedesk
          ${PROJECT_VERSION} ${DD_MAINTAINER} ${DD_DOC_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.sh
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)

add_custom_target(dddocs ALL DEPENDS ${DD_MAN_PAGES} ${DD_DOC_DIR}/changelog.gz)

# The copyright file, written when CMake runs (again whenever LICENSE changes). LICENSE holds the
# MIT licence, which Debian's format names Expat; the terms follow "License: Expat" indented by
# one space, a blank line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE dd_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" dd_holder_line "${dd_license}")
set(dd_holder "${CMAKE_MATCH_1}")
string(FIND "${dd_license}" "Permission is hereby granted" dd_terms_at)
if(NOT dd_holder_line OR dd_terms_at EQUAL -1)
  message(FATAL_ERROR "LICENSE: expected the MIT licence with a \"Copyright (c) YEAR HOLDER\" line")
endif()
string(SUBSTRING "${dd_license}" ${dd_terms_at} -1 dd_terms)
string(STRIP "${dd_terms}" dd_terms)
string(REPLACE "\n" "\n " dd_terms " ${dd_terms}")
string(REPLACE "\n \n" "\n .\n" dd_terms "${dd_terms}")
file(CONFIGURE OUTPUT ${DD_DOC_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: DriveDesk
Upstream-Contact: @DD_MAINTAINER@

Files: *
Copyright: @dd_holder@
License: Expat

License: Expat
@dd_terms@
")
