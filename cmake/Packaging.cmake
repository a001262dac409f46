# Installs the tool in the usual Linux layout and packs it as a Debian package with CPack
# (`cpack -G DEB` in the build folder, or the `package` target; scripts/package.sh does both
# steps for a release build). Included last, after every target it installs is defined.
include(GNUInstallDirs)

# The package's own folders. The product list goes under the data folder; the NFC reader
# library is looked for in the private library folder (the package does not ship one).
set(LEDCONFIG_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/ledconfig")
set(LEDCONFIG_INSTALL_LIBDIR "lib/ledconfig")
set(LEDCONFIG_APP_ID "org.ledconfig.configurator")
set(LEDCONFIG_MAINTAINER "ledconfig maintainers <maintainers@ledconfig.invalid>")
set(LEDCONFIG_ICON_SIZES 16 22 24 32 48 64 128 256)

# The tool finds both folders relative to its own, so one executable works under any prefix.
file(RELATIVE_PATH LEDCONFIG_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${LEDCONFIG_INSTALL_DATADIR}")
file(RELATIVE_PATH LEDCONFIG_LIB_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${LEDCONFIG_INSTALL_LIBDIR}")
set_source_files_properties(base/InstallLayout.cpp TARGET_DIRECTORY base PROPERTIES COMPILE_DEFINITIONS
    "LEDCONFIG_DATA_DIR=\"${LEDCONFIG_DATA_FROM_BIN}\";LEDCONFIG_LIB_DIR=\"${LEDCONFIG_LIB_FROM_BIN}\"")

# The programs; ledconfig-cli only once the build has it. The stand-in NFC reader library is a
# test double and is never installed. `packaged-programs` builds exactly what is installed.
set(LEDCONFIG_PACKAGED_PROGRAMS ledconfig)
if(TARGET ledconfig-cli)
    list(APPEND LEDCONFIG_PACKAGED_PROGRAMS ledconfig-cli)
endif()
install(TARGETS ${LEDCONFIG_PACKAGED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_custom_target(packaged-programs)
add_dependencies(packaged-programs ${LEDCONFIG_PACKAGED_PROGRAMS})

install(FILES "resources/Product List_Norv.txt" DESTINATION ${LEDCONFIG_INSTALL_DATADIR})
install(FILES packaging/ledconfig.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${LEDCONFIG_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${LEDCONFIG_ICON_SIZES})
    install(FILES resources/icons/ledconfig_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ledconfig.png)
endforeach()

# The manual pages (one for each installed program) and the changelog go compressed, without
# time stamps (gzip -n), as Debian wants them; made at configure time so that packing needs no
# build step for them.
set(LEDCONFIG_MAN_PAGES)
foreach(program ${LEDCONFIG_PACKAGED_PROGRAMS})
    list(APPEND LEDCONFIG_MAN_PAGES ${program}.1)
endforeach()
find_program(LEDCONFIG_GZIP gzip)
if(LEDCONFIG_GZIP)
    foreach(name ${LEDCONFIG_MAN_PAGES} changelog)
        configure_file(packaging/${name}.in ${CMAKE_BINARY_DIR}/packaging/${name} @ONLY)
        execute_process(COMMAND ${LEDCONFIG_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/${name}
                        OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    endforeach()
    foreach(page ${LEDCONFIG_MAN_PAGES})
        install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ledconfig)
set(CPACK_PACKAGE_VENDOR "the ledconfig developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for outdoor LED street-light driver modules")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop tool for technicians who set up LED street-light driver modules
at the bench or on a production line. A driver is attached through a USB
serial programming tool (FTDI adapter) or an NFC reader. The tool
identifies the driver's model from its product list, reads and programs
its whole parameter set (output current, 0-10V and timer dimming, thermal
derating, constant lumen output), draws the settings as charts, saves and
loads profile files, and programs drivers one after another in batch mode.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LEDCONFIG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQL drivers are plugins, loaded at run time, so the computed dependencies miss them.
# Without the SQLite driver no run can be stored in the production record; the PostgreSQL
# driver is only needed for a line that keeps its record on a server (record/server/host).
# ledconfig-cli serve sends the page Chart.js from the file libjs-chart.js installs: a
# dependency, as the binary does not link it.
# The forms name Futura; without it the tool draws them in URW Gothic (app/FontFallback.cpp).
# The work order's certificate is drawn in DejaVu Sans, embedded in the PDF: a dependency.
# The labels' libraries need no entry here: libqrencode4 and Qt's print support library are
# linked, so computed, and Qt's CUPS print plugin ships in the print support library's package.
if(QT_VERSION_MAJOR EQUAL 6)
    # Debian's Qt 6 keeps the desktop platform plugin (xcb) in a package of its own.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libjs-chart.js, fonts-dejavu-core")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, libqt6sql6-psql")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, libjs-chart.js, fonts-dejavu-core")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, libqt5sql5-psql")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
