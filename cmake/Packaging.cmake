# Installs the tool in the usual Linux layout and packs it as a Debian package with CPack
# (`cpack -G DEB` in the build folder, or the `package` target; scripts/package.sh does both
# steps for a release build). Included last, after every target it installs is defined.
include(GNUInstallDirs)

# The package's own folders. The product list goes under the data folder; the NFC reader
# library is looked for in the private library folder (the package does not ship one).
set(LEDCONFIG_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/ledconfig")
set(LEDCONFIG_INSTALL_LIBDIR "lib/ledconfig")

# The tool finds both folders relative to its own, so one executable works under any prefix.
file(RELATIVE_PATH LEDCONFIG_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${LEDCONFIG_INSTALL_DATADIR}")
file(RELATIVE_PATH LEDCONFIG_LIB_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${LEDCONFIG_INSTALL_LIBDIR}")
set_source_files_properties(files/InstallLayout.cpp PROPERTIES COMPILE_DEFINITIONS
    "LEDCONFIG_DATA_DIR=\"${LEDCONFIG_DATA_FROM_BIN}\";LEDCONFIG_LIB_DIR=\"${LEDCONFIG_LIB_FROM_BIN}\"")
