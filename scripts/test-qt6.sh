#!/usr/bin/env bash
# Builds the tool with Qt 6 (LEDCONFIG_QT6=ON) and runs its core and widget tests. Kept lean:
# only the test programs and their helpers, unoptimised and without debug information (the
# Qt 5 build is the one to debug), no sanitizer, no fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
# ccache hashes paths relative to the repository, so the same sources built in another clone
# (as CI's is) reuse the objects compiled here; without -g the build folder's path is not hashed.
export CCACHE_BASEDIR=$PWD

bash scripts/configure.sh build/qt6 -DCMAKE_BUILD_TYPE= -DLEDCONFIG_QT6=ON
# Every CTest test is a program of the same name; building those pulls in what they need.
mapfile -t tests < <(ctest --test-dir build/qt6 -N | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build/qt6 -j2 --target "${tests[@]}"
ctest --test-dir build/qt6 --output-on-failure -j2
