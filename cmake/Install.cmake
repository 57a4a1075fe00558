# Installing and packaging. Installed, the programs live in <prefix>/bin and the shipped data set
# in <prefix>/share/drivedesk/Lst; the program copies it into each user's own folder on first
# start (see src/shell/ProgramFolder.h), because <prefix> is read-only and shared.
include(GNUInstallDirs)

install(TARGETS drivedesk drivesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET drivectl)
  install(TARGETS drivectl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

get_property(dd_shipped GLOBAL PROPERTY DD_SHIPPED_LST_FILES)
install(FILES ${dd_shipped} DESTINATION ${CMAKE_INSTALL_DATADIR}/drivedesk/Lst)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/drivedesk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/drivedesk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drivedesk)
set(CPACK_PACKAGE_VENDOR "DriveDesk developers")
set(CPACK_PACKAGE_CONTACT "DriveDesk developers <drivedesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning and monitoring of frequency drives over Modbus RTU")
set(CPACK_PACKAGE_DESCRIPTION
    "DriveDesk commissions, monitors and parameterises variable-frequency drives on one RS-485 \
bus as the Modbus RTU master: live values, run and stop, parameter lists, parameter files, \
fault records and an oscilloscope. drivesim simulates a bus of drives on a pseudo-terminal.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY drivedesk)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver is a Qt plug-in, loaded at run time: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
