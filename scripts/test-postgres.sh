#!/usr/bin/env bash
# A throw-away PostgreSQL server for the production record's server tests, on 127.0.0.1.
#
#   start <folder>   makes a new cluster in <folder>/data, starts it on a free local port, makes
#                    the test role and database, and writes <folder>/env: the variables the tests
#                    read (LEDCONFIG_TEST_PG_*) and PGPASSFILE, the password file the PostgreSQL
#                    client library reads (the password is in no variable and no setting)
#   halt <folder>    stops the server and keeps its data (the tests' outage)
#   resume <folder>  starts it again on the same port
#   stop <folder>    stops the server and removes the folder
#
# initdb refuses to run as root: as root the server runs as the "postgres" system user that
# Debian's postgresql package makes, in a folder that user owns.
set -euo pipefail

command=${1:-}
folder=${2:-}
if [ -z "$command" ] || [ -z "$folder" ]; then
    echo "usage: $0 start|halt|resume|stop <folder>" >&2
    exit 2
fi

role=ledconfig_test
database=ledconfig_test
data="$folder/data"

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL server programs not found (Debian package postgresql)" >&2
    exit 1
fi

# Runs a server program as the user who owns the cluster.
as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start_server() {
    as_server_user "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
        -o "-p $1 -k $data -c listen_addresses=127.0.0.1" start >/dev/null
}

start() {
    mkdir -p "$folder"
    chmod 755 "$folder"
    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    if [ "$(id -u)" -eq 0 ]; then
        install -d -o postgres -g postgres -m 700 "$data"
    else
        install -d -m 700 "$data"
    fi
    # The password reaches initdb through a file only the server user can read, and is gone after.
    local pwfile="$folder/initial-password"
    (umask 077; printf '%s\n' "$password" >"$pwfile")
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$pwfile"
    as_server_user "$bindir/initdb" -D "$data" -U "$role" --pwfile="$pwfile" --auth=scram-sha-256 \
        --encoding=UTF8 --no-locale >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
    rm -f "$pwfile"

    local port started=""
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 30000))
        port_is_free "$port" || continue
        if start_server "$port"; then
            started=yes
            break
        fi
    done
    if [ -z "$started" ]; then
        echo "The test PostgreSQL server did not start:" >&2
        cat "$data/server.log" >&2 || true
        exit 1
    fi
    echo "$port" >"$folder/port"

    (umask 077; printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$role" "$password" >"$folder/pgpass")
    PGPASSFILE="$folder/pgpass" "$bindir/psql" -q -h 127.0.0.1 -p "$port" -U "$role" -d postgres \
        -c "CREATE DATABASE $database" >/dev/null
    cat >"$folder/env" <<EOF
export LEDCONFIG_TEST_PG_HOST=127.0.0.1
export LEDCONFIG_TEST_PG_PORT=$port
export LEDCONFIG_TEST_PG_DATABASE=$database
export LEDCONFIG_TEST_PG_USER=$role
export LEDCONFIG_TEST_PG_FOLDER=$folder
export PGPASSFILE=$folder/pgpass
EOF
    echo "Test PostgreSQL server on 127.0.0.1:$port ($folder)"
}

halt() {
    as_server_user "$bindir/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
}

case "$command" in
start) start ;;
halt) halt ;;
resume) start_server "$(cat "$folder/port")" ;;
stop)
    if [ -f "$data/postmaster.pid" ]; then
        halt || true
    fi
    rm -rf "$folder"
    ;;
*)
    echo "usage: $0 start|halt|resume|stop <folder>" >&2
    exit 2
    ;;
esac
