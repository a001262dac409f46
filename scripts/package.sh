#!/usr/bin/env bash
# Builds the Debian package of the tool: an optimised build of the programs it installs, with
# Debian's own compiler flags, packed by CPack. Prints the path of the .deb on its output.
#   bash scripts/package.sh                     # Qt 5, into build/package
#   bash scripts/package.sh -DLEDCONFIG_QT6=ON  # extra arguments go to cmake
# LEDCONFIG_PACKAGE_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${LEDCONFIG_PACKAGE_BUILD:-build/package}

# Build type None: only the flags below, optimised and hardened as Debian builds its packages.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The package takes only the installed programs: nothing else is built, and CPack installs
# without building everything first. Progress goes to standard error, the .deb's path to output.
{
    bash scripts/configure.sh "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
          -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@"
    cmake --build "$build" -j2 --target packaged-programs
    rm -f "$build"/ledconfig_*.deb
    (cd "$build" && cpack -G DEB)
} >&2
ls "$build"/ledconfig_*.deb
