# shellcheck shell=bash
# The private TDS server (tests/tds/tds_server.py): SQL Server's protocol in front of the ERP
# stand-in, for the FreeTDS driver. Sourced by scripts/servers. Everything lives in $1 (the
# server's own directory); the login password travels in ZV_TDS_PASSWORD, never on a command
# line.

ZV_TDS_PYTHON=/usr/bin/python3

zv_tds_init() {
    local dir=$1
    if ! [[ -x $ZV_TDS_PYTHON ]] || ! "$ZV_TDS_PYTHON" -c 'import psycopg2' 2>/dev/null; then
        zv_die "Debian's python3 with psycopg2 not found: run scripts/setup"
    fi
    mkdir -m 0700 "$dir"
    zv_tls_certificates "$dir/tls" "zovudevoziz TDS test CA" >"$dir/tls.log" 2>&1
}

zv_tds_launch() {
    local dir=$1 port=$2 pg_socket_dir=$3 pg_port=$4 password=$5 source_dir=$6
    rm -f "$dir/tds.pid"
    # setsid: the server must outlive this script and its terminal; fd 9 is the directory lock.
    # -B: no bytecode caches in the source tree.
    ZV_TDS_PASSWORD=$password setsid "$ZV_TDS_PYTHON" -B "$source_dir/tests/tds/tds_server.py" \
        --port "$port" --pg-host "$pg_socket_dir" --pg-port "$pg_port" \
        --cert "$dir/tls/server-cert.pem" --key "$dir/tls/server-key.pem" \
        --pid-file "$dir/tds.pid" </dev/null >>"$dir/tds.log" 2>&1 9<&- &
    echo "$!" >"$dir/launch.pid"
}

zv_tds_pid() {
    local dir=$1 file pid
    for file in "$dir/tds.pid" "$dir/launch.pid"; do
        pid=$(cat "$file" 2>/dev/null) || continue
        zv_alive_as "$pid" python3 && {
            echo "$pid"
            return 0
        }
    done
    return 1
}

zv_tds_running() { zv_tds_pid "$1" >/dev/null; }

# Waits until the server listens (it writes its pid file then); false when it died first.
zv_tds_wait() {
    local dir=$1 i
    for ((i = 0; i < 600; i++)); do
        [[ -s $dir/tds.pid ]] && zv_tds_running "$dir" && return 0
        zv_tds_running "$dir" || return 1
        sleep 0.05
    done
    return 1
}

zv_tds_bind_failed() { grep -qs 'cannot listen on' "$1/tds.log"; }

zv_tds_stop() {
    local dir=$1 pid
    pid=$(zv_tds_pid "$dir") || return 0
    kill -TERM "$pid" 2>/dev/null || true
    zv_wait_gone "$pid" 10 || {
        kill -KILL "$pid" 2>/dev/null || true
        zv_wait_gone "$pid" 5 || true
    }
}

zv_tds_kill() {
    local dir=$1 pid
    pid=$(zv_tds_pid "$dir") || return 0
    kill -KILL "$pid" 2>/dev/null || true
    zv_wait_gone "$pid" 10 || zv_die "the TDS server $pid survived SIGKILL"
}
