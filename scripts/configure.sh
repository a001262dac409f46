#!/usr/bin/env bash
# Configures a build folder the way every script here builds: with Ninja, which keeps both
# cores busy across targets (Make runs one target's steps at a time and took half as long
# again for the Qt 6 build), and through ccache when it is installed.
#   bash scripts/configure.sh BUILD_FOLDER [cmake arguments...]
# A folder configured earlier with another generator is configured afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift

arguments=(-G Ninja)
command -v ccache >/dev/null &&
    arguments+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" "${arguments[@]}" "$@" >/dev/null
