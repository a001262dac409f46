#!/usr/bin/env bash
# Builds and runs every test, each in two builds: with clang, Qt 5, AddressSanitizer and
# UndefinedBehaviorSanitizer (which also runs the fuzzers for a bounded number of inputs), and
# with gcc and Qt 6. Between the two it builds the Debian package (gcc, Qt 5, optimised) and
# checks it. Any failure fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

# ---- Production record: a throw-away PostgreSQL server for the record's server tests --------
# tst_RecordServer finds it through LEDCONFIG_TEST_PG_* and PGPASSFILE and runs only when they
# are set. The command fails if the server does not start; the server stops and its folder
# goes when the command ends, however it ends.
record_server=$(mktemp -d /tmp/ledconfig-record-server.XXXXXX)
trap 'bash scripts/test-postgres.sh stop "$record_server"' EXIT
bash scripts/test-postgres.sh start "$record_server"
# shellcheck disable=SC1091
. "$record_server/env"
# ---- end of the production record block ------------------------------------------------------

# ---- Unit labels: a throw-away CUPS server with a queue that prints to PDF files -------------
# tst_LabelPrinter prints a label on it and reads the code back from the PDF; it finds the queue
# through LEDCONFIG_TEST_LABEL_QUEUE and LEDCONFIG_TEST_LABEL_OUTPUT and the server through
# CUPS_SERVER, and runs only when they are set. The server needs root (CI runs as root; for
# another user the print test is skipped); as root the command fails if the server does not
# start. The server stops and its folder goes when the command ends, after the record's server.
label_printer=$(mktemp -d /tmp/ledconfig-label-printer.XXXXXX)
trap 'bash scripts/test-postgres.sh stop "$record_server"; bash scripts/test-cups.sh stop "$label_printer"' EXIT
bash scripts/test-cups.sh start "$label_printer"
# shellcheck disable=SC1091
. "$label_printer/env"
# ---- end of the unit labels block ------------------------------------------------------------

# ---- Factory MES: a throw-away RabbitMQ broker with AMQP 1.0 for the IPC-CFX publishing tests --
# tst_MesPublishing publishes to it and reads the messages back; it finds the broker through
# LEDCONFIG_TEST_AMQP_* and runs its broker tests only when they are set. The command fails if the
# broker does not start (about 9 s); it stops and its folder goes when the command ends, with the
# servers above.
mes_broker=$(mktemp -d /tmp/ledconfig-mes-broker.XXXXXX)
trap 'bash scripts/test-postgres.sh stop "$record_server"; bash scripts/test-cups.sh stop "$label_printer"; bash scripts/test-rabbitmq.sh stop "$mes_broker"' EXIT
bash scripts/test-rabbitmq.sh start "$mes_broker"
# shellcheck disable=SC1091
. "$mes_broker/env"
# ---- end of the factory MES block -------------------------------------------------------------

echo "== Build and test with clang, AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzers"
bash scripts/configure.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DLEDCONFIG_SANITIZE=ON -DLEDCONFIG_FUZZ=ON
cmake --build build/sanitize -j2
ctest --test-dir build/sanitize --output-on-failure -j2

# ---- Packaging and Qt 6 -------------------------------------------------------------------
# The Debian package: built, its contents checked, lintian, desktop-file-validate and
# appstreamcli validate (scripts/test-package.sh); then the Qt 6 build and its core and
# widget tests (scripts/test-qt6.sh, without sanitizer or fuzzers).
echo "== Debian package: build and check"
bash scripts/test-package.sh
echo "== Build and test with Qt 6"
bash scripts/test-qt6.sh
