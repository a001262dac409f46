#!/usr/bin/env bash
# Builds the tool and starts it with the virtual programming tool and driver attached,
# so the tool finds a driver, reads it and can program it without hardware.
# LEDCONFIG_REAL_HARDWARE=1 starts the tool alone, for a real programming tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/configure.sh build/app -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the demo runs: the tool, the virtual driver and the stand-in NFC reader library.
cmake --build build/app -j2 --target ledconfig virtual-driver CR95HF
bin="$PWD/build/app/bin"

if [ "${LEDCONFIG_REAL_HARDWARE:-0}" = 1 ]; then
    cd "$bin" && exec ./ledconfig "$@"
fi

export LEDCONFIG_BIN="$bin"
bash scripts/virtual-tool.sh plug
trap 'bash scripts/virtual-tool.sh unplug >/dev/null' EXIT
cat <<'HELP'
While the tool runs, from another terminal:
  bash scripts/virtual-tool.sh send 'model 4102'   swap in a driver of another model
  bash scripts/virtual-tool.sh send 'silent on'    take the driver off the tool ('silent off' puts it back)
  bash scripts/virtual-tool.sh unplug              pull the programming tool out ('plug' puts it back)
HELP
(cd "$bin" && LEDCONFIG_VIRTUAL_PORT=/tmp/ledconfig-demo/port ./ledconfig "$@")
