# shellcheck shell=bash
# The private PostgreSQL server that stands in for the ERP database. Sourced by scripts/servers.
# Everything lives in $1 (the server's own directory). PostgreSQL refuses to run as root, so
# under root the server runs as the postgres account and $1 belongs to it.

ZV_ERP_DB=NEGOCIO
ZV_PG_BIN=/usr/lib/postgresql/15/bin

# Runs a command as the account that owns the server, from a directory that account can enter.
zv_pg_as_owner() {
    if zv_is_root; then
        (cd / && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

zv_pg_psql() {
    local dir=$1 port=$2 database=$3
    shift 3
    PGHOST="$dir/run" PGPORT=$port PGUSER=postgres PGDATABASE=$database PGCONNECT_TIMEOUT=2 \
        "$ZV_PG_BIN/psql" --no-psqlrc --quiet --tuples-only --no-align -v ON_ERROR_STOP=1 "$@"
}

zv_pg_init() {
    local dir=$1
    [[ -x $ZV_PG_BIN/initdb ]] || zv_die "$ZV_PG_BIN/initdb not found: run scripts/setup"
    mkdir -m 0700 "$dir" "$dir/run"
    if zv_is_root; then
        chown -R postgres:postgres "$dir"
        runuser -u postgres -- test -x "$dir" ||
            zv_die "the postgres account cannot reach $dir: set ZV_SERVERS_DIR to a directory under /tmp"
    fi
    # No fsync: the cluster is thrown away with the directory.
    zv_pg_as_owner "$ZV_PG_BIN/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth=trust --no-sync >"$dir/initdb.log" 2>&1
}

zv_pg_launch() {
    local dir=$1 port=$2 as_owner=()
    zv_is_root && as_owner=(runuser -u postgres --)
    # setsid: the server must outlive this script and its terminal; fd 9 is the directory lock.
    (cd / && exec setsid "${as_owner[@]}" "$ZV_PG_BIN/postgres" -D "$dir/data" -p "$port" \
        -k "$dir/run" -c listen_addresses=127.0.0.1) </dev/null >"$dir/postgres.log" 2>&1 9<&- &
    echo "$!" >"$dir/launch.pid"
}

# The postmaster alone: the launcher may outlive a dead server for a moment.
zv_pg_running() {
    local pid
    pid=$(head -n 1 "$1/data/postmaster.pid" 2>/dev/null) && zv_alive_as "$pid" postgres
}

zv_pg_wait() {
    local dir=$1 port=$2 i launcher
    launcher=$(cat "$dir/launch.pid")
    for ((i = 0; i < 1200; i++)); do
        # Before the postmaster writes its pid file only the launcher shows that it lives.
        zv_alive "$launcher" || zv_pg_running "$dir" || return 1
        if [[ -S $dir/run/.s.PGSQL.$port ]] &&
            zv_pg_psql "$dir" "$port" postgres -c 'SELECT 1' >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

zv_pg_bind_failed() { grep -qs 'Address already in use' "$1/postgres.log"; }

# The ERP database with its tables, created once and on demand replaced: dropping the schema
# takes along whatever tests added to it.
zv_pg_provision() {
    local dir=$1 port=$2 sql_dir=$3
    {
        echo "CREATE DATABASE \"$ZV_ERP_DB\";"
        echo "\\connect \"$ZV_ERP_DB\""
        cat "$sql_dir/erp.sql"
    } | zv_pg_psql "$dir" "$port" postgres
}

zv_pg_reset() {
    local dir=$1 port=$2 sql_dir=$3
    {
        echo "SET lock_timeout = '10s';"
        echo "SET client_min_messages = warning;"
        echo "DROP SCHEMA IF EXISTS public CASCADE;"
        echo "CREATE SCHEMA public;"
        cat "$sql_dir/erp.sql"
    } | zv_pg_psql "$dir" "$port" "$ZV_ERP_DB"
}

# Fast shutdown of the server (pid files only), waiting for it and for its launcher; kills what
# will not stop.
zv_pg_stop() {
    local dir=$1 pid
    pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null) || pid=
    if [[ -n $pid ]] && zv_alive_as "$pid" postgres; then
        kill -INT "$pid" 2>/dev/null || true
        zv_wait_gone "$pid" 60 || {
            zv_say "postgres $pid did not stop in 60 s; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            zv_wait_gone "$pid" 10 || true
        }
    fi
    pid=$(cat "$dir/launch.pid" 2>/dev/null) || pid=
    if [[ -n $pid ]] && { zv_alive_as "$pid" runuser || zv_alive_as "$pid" postgres; }; then
        zv_wait_gone "$pid" 5 || {
            kill -TERM "$pid" 2>/dev/null || true
            zv_wait_gone "$pid" 10 || kill -KILL "$pid" 2>/dev/null || true
        }
    fi
}

# Ends the postmaster and every backend at once (its whole process group), as a crash of the
# machine would; a backend left behind would keep the next start from taking the data directory.
zv_pg_kill() {
    local dir=$1 pid group own i
    pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null) || return 0
    zv_alive_as "$pid" postgres || return 0
    group=$(zv_process_group "$pid") || return 0
    own=$(zv_process_group $$)
    # The server was launched in a session of its own; never the group of whoever calls this.
    [[ $group -gt 1 && $group != "$own" ]] || zv_die "postgres $pid has no process group of its own"
    kill -KILL -- "-$group" 2>/dev/null || true
    for ((i = 0; i < 200; i++)); do
        kill -0 -- "-$group" 2>/dev/null || return 0
        sleep 0.05
    done
    zv_die "processes of postgres group $group survived SIGKILL"
}
