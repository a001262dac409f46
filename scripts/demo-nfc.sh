#!/usr/bin/env bash
# Builds the tool and starts it with a virtual NFC reader: the stand-in reader library beside
# the tool reads its reader and tag from a state file, which can be edited while the tool runs.
# The tag belongs to a 4101 driver set to 350 mA.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/configure.sh build/app -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what this demo runs: the tool and the stand-in NFC reader library beside it.
cmake --build build/app -j2 --target ledconfig CR95HF
bin="$PWD/build/app/bin"

state="${LEDCONFIG_DEMO_NFC_STATE:-/tmp/ledconfig-nfc-state.txt}"
cat > "$state" <<'EOF'
# Virtual NFC reader for the LED driver configurator; every library call reads this file anew.
# reader=present|absent  mode=uart|spi  idn=<identification text>  tag=present|absent
# block_22: model code, low byte first (05100000 = 4101); block_0: current in mA (5e010000 = 350)
# result_code=87 makes the reader report an error on every tag exchange.
reader=present
mode=uart
idn=DEMO NFC READER
tag=present
block_22=05100000
block_0=5e010000
EOF

echo "Virtual NFC reader and tag in $state; while the tool runs, for example:"
echo "  sed -i 's/^tag=.*/tag=absent/' $state        # take the tag out of range"
echo "  sed -i 's/^reader=.*/reader=absent/' $state  # unplug the reader"
export LEDCONFIG_NFC_STATE="$state"
cd "$bin"
exec ./ledconfig "$@"
