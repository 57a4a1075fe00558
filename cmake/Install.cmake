# Installing and packaging. Installed, the programs live in <prefix>/bin and the shipped data set
# in <prefix>/share/drivedesk/Lst; the program copies it into each user's own folder on first
# start (see src/appcore/ProgramFolder.h), because <prefix> is read-only and shared.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Docs.cmake)

install(TARGETS drivedesk drivesim drivectl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

get_property(dd_shipped GLOBAL PROPERTY DD_SHIPPED_LST_FILES)
install(FILES ${dd_shipped} DESTINATION ${CMAKE_INSTALL_DATADIR}/drivedesk/Lst)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/drivedesk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/drivedesk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${DD_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DD_DOC_DIR}/copyright ${DD_DOC_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/drivedesk)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drivedesk)
set(CPACK_PACKAGE_VENDOR "DriveDesk developers")
set(CPACK_PACKAGE_CONTACT "${DD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning and monitoring of frequency drives over Modbus RTU")
# The extended description: lines of at most 80 characters (CPack indents them by one space and
# writes the empty line between paragraphs as " .").
set(CPACK_PACKAGE_DESCRIPTION
    "DriveDesk commissions, monitors and parameterises variable-frequency drives on
one RS-485 bus as the Modbus RTU master: live values, run and stop, parameter
lists, parameter files, fault records and an oscilloscope.

The package holds three programs: drivedesk, the desktop program; drivectl,
which works the same bus from scripts and production lines (scan, read, write,
monitor, export and apply parameter files); and drivesim, which simulates a bus
of drives on a pseudo-terminal or a TCP port, for training and testing without
hardware.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY drivedesk)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver is a Qt plug-in, loaded at run time: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# qt6-translations-l10n: Qt's own dialogs (file dialog, message-box buttons) in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
