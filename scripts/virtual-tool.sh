#!/usr/bin/env bash
# Plugs, unplugs and talks to the virtual programming tool with its driver, for the demo.
#   bash scripts/virtual-tool.sh plug [driver options]   start a virtual driver (the tool is plugged in)
#   bash scripts/virtual-tool.sh unplug                  close it (the tool is pulled out)
#   bash scripts/virtual-tool.sh send <control line>     e.g. "model 4102", "silent on", "refuse all"
# The tool under test is pointed at the stable link /tmp/ledconfig-demo/port
# (LEDCONFIG_VIRTUAL_PORT), which follows the newest virtual driver's device.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${LEDCONFIG_BIN:-$root/build/app/bin}"
demo=/tmp/ledconfig-demo
mkdir -p "$demo"
[ -p "$demo/control" ] || { rm -f "$demo/control"; mkfifo "$demo/control"; }

running() { [ -f "$demo/driver.pid" ] && kill -0 "$(cat "$demo/driver.pid")" 2>/dev/null; }

case "${1:-}" in
plug)
    shift
    if running; then echo "The virtual tool is already plugged in ($(readlink "$demo/port"))."; exit 0; fi
    : > "$demo/driver.log"
    # The driver holds its own control pipe open for writing too, so it never sees the
    # end of its input while nobody is writing to it.
    ( exec 3<>"$demo/control"; exec "$bin/virtual-driver" "$@" <&3 >"$demo/driver.log" 2>&1 ) &
    echo $! > "$demo/driver.pid"
    for _ in $(seq 100); do [ -s "$demo/driver.log" ] && break; sleep 0.05; done
    device=$(head -n1 "$demo/driver.log")
    [ -e "$device" ] || { echo "The virtual driver did not start: $(cat "$demo/driver.log")" >&2; exit 1; }
    ln -sfn "$device" "$demo/port"
    echo "Virtual tool plugged in: $demo/port -> $device"
    ;;
unplug)
    if running; then
        printf 'quit\n' > "$demo/control"
        for _ in $(seq 100); do running || break; sleep 0.05; done
    fi
    rm -f "$demo/driver.pid"
    echo "Virtual tool unplugged."
    ;;
send)
    shift
    running || { echo "The virtual tool is not plugged in." >&2; exit 1; }
    printf '%s\n' "$*" > "$demo/control"
    ;;
*)
    sed -n '2,7p' "$0" >&2
    exit 2
    ;;
esac
