#!/usr/bin/env bash
# A throw-away CUPS server with one queue that prints to PDF files, for the label print test,
# on 127.0.0.1.
#
#   start <folder>   starts a cupsd of its own (its configuration, spool, state and logs in
#                    <folder>) on a free local port, adds the queue LedLabels that prints through
#                    cups-pdf into <folder>/output, and writes <folder>/env: CUPS_SERVER, which
#                    the CUPS library (and so Qt) reads, and the variables the test reads
#                    (LEDCONFIG_TEST_LABEL_QUEUE, LEDCONFIG_TEST_LABEL_OUTPUT)
#   stop <folder>    stops the server and removes the folder
#
# cups-pdf runs only as root, so the server does too; started by another user, start writes an
# env without the test's variables, and the test skips. cups-pdf takes its settings from
# /etc/cups/cups-pdf-<instance>.conf and from nowhere else: the queue is an instance of its own
# whose settings file there names the folder; stop removes that file again.
set -euo pipefail

command=${1:-}
folder=${2:-}
if [ -z "$command" ] || [ -z "$folder" ]; then
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
fi

queue=LedLabels
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The cups-pdf instance of the folder, named after it so that two servers never share one.
instance_of() {
    echo "ledconfig-$(basename "$folder" | tr -c 'A-Za-z0-9\n' '-')"
}

cups_pdf_settings() {
    echo "/etc/cups/cups-pdf-$(instance_of).conf"
}

write_configuration() {
    local port=$1
    cat >"$folder/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel warn
MaxLogSize 0
DefaultAuthType None
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
    Deny from all
    Allow from 127.0.0.1
  </Limit>
</Policy>
CONF
    cat >"$folder/etc/cups-files.conf" <<CONF
ServerRoot $folder/etc
RequestRoot $folder/spool
TempDir $folder/spool/tmp
StateDir $folder/state
CacheDir $folder/cache
ErrorLog $folder/log/error_log
AccessLog $folder/log/access_log
PageLog $folder/log/page_log
FileDevice No
CONF
    cat >"$(cups_pdf_settings)" <<CONF
# The label print test's queue (scripts/test-cups.sh); removed when its server stops.
Out $folder/output
Spool $folder/cups-pdf-spool
Log $folder/log
Grp root
CONF
}

server_answers() {
    lpstat -h "127.0.0.1:$1" -r >/dev/null 2>&1
}

start() {
    mkdir -p "$folder"
    if [ "$(id -u)" -ne 0 ]; then
        echo "No test CUPS server: its PDF printer, cups-pdf, runs only as root; the label print test is skipped." >&2
        echo "# No test CUPS server (not root): the label print test is skipped." >"$folder/env"
        exit 0
    fi
    [ -r "$ppd" ] || { echo "$ppd not found (Debian package printer-driver-cups-pdf)" >&2; exit 1; }
    # The filters run as the lp user and read the queue's settings below the folder.
    chmod 755 "$folder"
    mkdir -p "$folder"/{etc,spool/tmp,state,cache,log,output}

    local port started=""
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 30000))
        port_is_free "$port" || continue
        write_configuration "$port"
        /usr/sbin/cupsd -f -c "$folder/etc/cupsd.conf" -s "$folder/etc/cups-files.conf" \
            </dev/null >>"$folder/log/cupsd.out" 2>&1 &
        echo $! >"$folder/pid"
        for _ in $(seq 1 100); do
            server_answers "$port" && { started=yes; break; }
            kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
            sleep 0.2
        done
        [ -n "$started" ] && break
        stop_server
    done
    if [ -z "$started" ]; then
        echo "The test CUPS server did not start:" >&2
        cat "$folder/log/cupsd.out" "$folder/log/error_log" >&2 2>/dev/null || true
        exit 1
    fi

    # lpadmin warns that printer drivers are deprecated; the queue is made all the same.
    lpadmin -h "127.0.0.1:$port" -p "$queue" -v "cups-pdf:/$(instance_of)" -P "$ppd" -E 2>/dev/null ||
        { echo "The test CUPS server did not take the queue $queue" >&2; exit 1; }
    cat >"$folder/env" <<ENV
export CUPS_SERVER=127.0.0.1:$port
export LEDCONFIG_TEST_LABEL_QUEUE=$queue
export LEDCONFIG_TEST_LABEL_OUTPUT=$folder/output
ENV
    echo "Test CUPS server on 127.0.0.1:$port, queue $queue printing into $folder/output"
}

stop_server() {
    local pid
    pid=$(cat "$folder/pid" 2>/dev/null) || return 0
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 1 150); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
    fi
    rm -f "$folder/pid"
}

case "$command" in
start) start ;;
stop)
    stop_server
    rm -f "$(cups_pdf_settings)"
    rm -rf "$folder"
    ;;
*)
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
    ;;
esac
