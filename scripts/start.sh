#!/usr/bin/env bash
# Builds the tool and starts it. With no programming tool plugged in (or with
# LEDCONFIG_DEMO=1) it first starts the virtual driver and attaches the tool to it.
# LEDCONFIG_REAL_HARDWARE=1 starts the tool alone, for a real programming tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build/app -j2
bin="$PWD/build/app/bin"

if [ "${LEDCONFIG_REAL_HARDWARE:-0}" = 1 ] || [ ! -x "$bin/virtual-driver" ]; then
    cd "$bin" && exec ./ledconfig "$@"
fi

# The virtual driver reads control lines from a named pipe, so another terminal
# can plug, unplug or swap the driver while the tool runs.
control="${LEDCONFIG_DEMO_CONTROL:-/tmp/ledconfig-demo-control}"
rm -f "$control"; mkfifo "$control"
exec 3<>"$control"
"$bin/virtual-driver" <&3 > /tmp/ledconfig-virtual-driver.log &
driver=$!
trap 'kill $driver 2>/dev/null; rm -f "$control"' EXIT
for _ in $(seq 50); do
    [ -s /tmp/ledconfig-virtual-driver.log ] && break
    sleep 0.1
done
port=$(head -n1 /tmp/ledconfig-virtual-driver.log)
echo "Virtual driver on $port; control it with: echo 'model 4102' > $control"
cd "$bin"
LEDCONFIG_VIRTUAL_PORT="$port" ./ledconfig "$@"
