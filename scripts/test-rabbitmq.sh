#!/usr/bin/env bash
# A throw-away RabbitMQ broker with AMQP 1.0 for the MES publishing tests (IPC-CFX), on 127.0.0.1.
#
#   start <folder>   starts a broker of its own in <folder> (its Erlang node name, cookie, mnesia
#                    data, logs and epmd port are all there, none of the system's), on a free local
#                    port with the rabbitmq_amqp1_0 plugin, makes the test user with a generated
#                    password and writes <folder>/env: the variables the tests read
#                    (LEDCONFIG_TEST_AMQP_*), among them a credentials file readable by its owner
#                    only (the password is in no variable)
#   halt <folder>    stops the broker and keeps its data (the tests' outage)
#   resume <folder>  starts it again on the same port, with the same data
#   stop <folder>    stops the broker and its epmd and removes the folder
#
# Erlang starts slowly: a start takes about 9 s here (most of it the node's boot), a halt about
# 2 s and a resume about 9 s.
set -euo pipefail

command=${1:-}
folder=${2:-}
if [ -z "$command" ] || [ -z "$folder" ]; then
    echo "usage: $0 start|halt|resume|stop <folder>" >&2
    exit 2
fi

bin=/usr/lib/rabbitmq/bin
if [ ! -x "$bin/rabbitmq-server" ]; then
    echo "RabbitMQ not found (Debian package rabbitmq-server)" >&2
    exit 1
fi

user=ledconfig_test
queue=ledconfig-cfx

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The broker's environment, all of it inside the folder: its own node name, cookie ($HOME),
# epmd port, data and logs. Read from <folder>/ports once start chose them.
broker_env() {
    local port epmd
    port=$(cut -d' ' -f1 "$folder/ports")
    epmd=$(cut -d' ' -f2 "$folder/ports")
    export HOME="$folder/home"
    export ERL_EPMD_PORT=$epmd
    export ERL_EPMD_ADDRESS=127.0.0.1
    export RABBITMQ_NODENAME="ledconfig-test-$port@localhost"
    export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1
    export RABBITMQ_NODE_PORT=$port
    export RABBITMQ_DIST_PORT=$((port + 1))
    export RABBITMQ_MNESIA_BASE="$folder/mnesia"
    export RABBITMQ_LOG_BASE="$folder/log"
    export RABBITMQ_PID_FILE="$folder/rabbitmq.pid"
    export RABBITMQ_ENABLED_PLUGINS_FILE="$folder/enabled_plugins"
    export RABBITMQ_CONFIG_FILE="$folder/rabbitmq"
    export RABBITMQ_ADVANCED_CONFIG_FILE="$folder/advanced.config"
    export RABBITMQ_CONF_ENV_FILE="$folder/rabbitmq-env.conf"
    export RABBITMQ_PLUGINS_EXPAND_DIR="$folder/plugins-expand"
    export RABBITMQ_FEATURE_FLAGS_FILE="$folder/feature_flags"
    export RABBITMQ_QUORUM_DIR="$folder/quorum"
    export RABBITMQ_STREAM_DIR="$folder/stream"
    # The node's distribution port listens on the loopback address only, as the broker does.
    export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
}

ctl() {
    "$bin/rabbitmqctl" -q "$@"
}

# Starts the node in the background and waits until it takes connections.
run_broker() {
    broker_env
    rm -f "$RABBITMQ_PID_FILE"
    setsid "$bin/rabbitmq-server" >>"$folder/server.out" 2>&1 </dev/null &
    if ! ctl wait --timeout 90 "$RABBITMQ_PID_FILE" >/dev/null 2>&1; then
        echo "The test RabbitMQ broker did not start:" >&2
        tail -n 40 "$folder/server.out" >&2 || true
        return 1
    fi
}

halt_broker() {
    broker_env
    if [ -f "$RABBITMQ_PID_FILE" ]; then
        local pid
        pid=$(cat "$RABBITMQ_PID_FILE")
        ctl stop "$RABBITMQ_PID_FILE" >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$RABBITMQ_PID_FILE"
    fi
}

start() {
    mkdir -p "$folder/home" "$folder/mnesia" "$folder/log"
    chmod 700 "$folder/home"
    local cookie password port epmd
    cookie=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    (umask 077; printf '%s' "$cookie" >"$folder/home/.erlang.cookie")
    echo '[rabbitmq_amqp1_0].' >"$folder/enabled_plugins"
    # Neither the guest login nor anything on another address; small limits for a test node.
    cat >"$folder/rabbitmq.conf" <<EOF
loopback_users.guest = true
listeners.tcp.default = 127.0.0.1:0
disk_free_limit.absolute = 50MB
log.file.level = warning
log.console = false
EOF
    : >"$folder/rabbitmq-env.conf"

    local chosen=""
    for _ in 1 2 3 4 5 6 7 8; do
        port=$((20000 + RANDOM % 20000))
        epmd=$((port + 2))
        port_is_free "$port" && port_is_free "$((port + 1))" && port_is_free "$epmd" || continue
        chosen=yes
        break
    done
    if [ -z "$chosen" ]; then
        echo "No free port for the test RabbitMQ broker" >&2
        exit 1
    fi
    echo "$port $epmd" >"$folder/ports"
    # The listener is the node port alone (the config's listener line is overridden by it).
    sed -i "s/^listeners.tcp.default = .*/listeners.tcp.default = 127.0.0.1:$port/" "$folder/rabbitmq.conf"
    run_broker

    password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
    ctl add_user "$user" "$password" >/dev/null
    ctl set_permissions -p / "$user" '.*' '.*' '.*' >/dev/null
    ctl delete_user guest >/dev/null 2>&1 || true

    # The credentials file the tool reads (owner only), and the Python receiver's password file.
    (umask 077; printf 'user=%s\npassword=%s\n' "$user" "$password" >"$folder/credentials")
    cat >"$folder/env" <<EOF
export LEDCONFIG_TEST_AMQP_URL=amqp://127.0.0.1:$port
export LEDCONFIG_TEST_AMQP_QUEUE=$queue
export LEDCONFIG_TEST_AMQP_USER=$user
export LEDCONFIG_TEST_AMQP_CREDENTIALS=$folder/credentials
export LEDCONFIG_TEST_AMQP_FOLDER=$folder
EOF
    echo "Test RabbitMQ broker on 127.0.0.1:$port ($folder)"
}

stop() {
    if [ -f "$folder/ports" ]; then
        halt_broker
        broker_env
        # The epmd the node started listens on the folder's own port (ERL_EPMD_PORT): that one
        # alone is told to end, never the system's.
        epmd -kill >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}

case "$command" in
start) start ;;
halt) halt_broker ;;
resume) run_broker ;;
stop) stop ;;
*)
    echo "usage: $0 start|halt|resume|stop <folder>" >&2
    exit 2
    ;;
esac
