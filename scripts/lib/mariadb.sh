# shellcheck shell=bash
# The private MariaDB server that holds the production database. Sourced by scripts/servers.
# Everything lives in $1 (the server's own directory); the root password travels in MYSQL_PWD so
# that it never shows on a command line.

ZV_PRODUCTION_DB=manufab

zv_mariadb_bin() {
    local name=$1 dir
    for dir in /usr/sbin /usr/bin; do
        [[ -x $dir/$name ]] && {
            echo "$dir/$name"
            return 0
        }
    done
    command -v "$name" || zv_die "$name not found: run scripts/setup"
}

# Client on the server's socket; further arguments go to the client.
zv_mariadb_client() {
    local dir=$1
    shift
    "$(zv_mariadb_bin mariadb)" --no-defaults --protocol=socket --socket="$dir/mysqld.sock" \
        --user=root --default-character-set=utf8mb3 --batch --skip-column-names "$@"
}

# TMPDIR: the server's temporary tables stay in its directory, away from what others do in /tmp.
zv_mariadb_init() {
    local dir=$1 user=()
    zv_is_root && user=(--user=root)
    mkdir -m 0700 "$dir" "$dir/tmp"
    TMPDIR=$dir/tmp "$(zv_mariadb_bin mariadb-install-db)" --no-defaults "${user[@]}" \
        --datadir="$dir/data" --auth-root-authentication-method=normal --skip-test-db \
        >"$dir/install.log" 2>&1
}

# A CA of its own and a server certificate it signed for 127.0.0.1, in $1/tls.
zv_mariadb_tls() {
    local dir=$1
    zv_tls_certificates "$dir/tls" "zovudevoziz test CA" >"$dir/tls.log" 2>&1
}

zv_mariadb_launch() {
    local dir=$1 port=$2 user=() tls=()
    zv_is_root && user=(--user=root)
    [[ -r $dir/tls/server-cert.pem ]] &&
        tls=(--ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server-cert.pem" --ssl-key="$dir/tls/server-key.pem")
    # A directory made before it had a tmp of its own.
    [[ -d $dir/tmp ]] || mkdir -m 0700 "$dir/tmp"
    # setsid: the server must outlive this script and its terminal; fd 9 is the directory lock.
    TMPDIR=$dir/tmp setsid "$(zv_mariadb_bin mariadbd)" --no-defaults "${user[@]}" \
        --datadir="$dir/data" --socket="$dir/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
        --pid-file="$dir/mysqld.pid" --log-error="$dir/mysqld.log" \
        --character-set-server=utf8mb3 --collation-server=utf8mb3_general_ci "${tls[@]}" \
        </dev/null >"$dir/mysqld.out" 2>&1 9<&- &
    echo "$!" >"$dir/launch.pid"
}

zv_mariadb_pids() {
    local dir=$1 file pid
    for file in "$dir/mysqld.pid" "$dir/launch.pid"; do
        pid=$(cat "$file" 2>/dev/null) || continue
        zv_alive_as "$pid" mariadbd && echo "$pid"
    done | sort -u
}

zv_mariadb_running() { [[ -n $(zv_mariadb_pids "$1") ]]; }

# Waits until the server answers on its socket; false when it died or took too long.
zv_mariadb_wait() {
    local dir=$1 i
    for ((i = 0; i < 1200; i++)); do
        zv_mariadb_running "$dir" || return 1
        if [[ -S $dir/mysqld.sock ]] &&
            zv_mariadb_client "$dir" --connect-timeout=2 -e 'SELECT 1' >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

zv_mariadb_bind_failed() { grep -qs -e 'Address already in use' -e 'Bind on TCP/IP port' "$1/mysqld.log"; }

# Gives every root account the password (so tests log in for real) and creates the database.
zv_mariadb_provision() {
    local dir=$1 password=$2 sql_dir=$3 account accounts=()
    while read -r account; do
        accounts+=("$account IDENTIFIED BY '$password'")
    done < <(MYSQL_PWD='' zv_mariadb_client "$dir" \
        -e "SELECT CONCAT(QUOTE(user), '@', QUOTE(host)) FROM mysql.user WHERE user = 'root'")
    ((${#accounts[@]})) || {
        zv_say "the new MariaDB server has no root account"
        return 1
    }
    # The client echoes a failing statement: keep the password out of what it prints.
    local errors
    if ! errors=$(IFS=, && echo "ALTER USER ${accounts[*]};" |
        MYSQL_PWD='' zv_mariadb_client "$dir" 2>&1); then
        zv_say "${errors//$password/...}"
        return 1
    fi
    zv_mariadb_schema_sql "$sql_dir" | MYSQL_PWD=$password zv_mariadb_client "$dir"
}

# The production database with its tables, replacing whatever tables and views it holds.
zv_mariadb_schema_sql() {
    local sql_dir=$1
    cat <<SQL
CREATE DATABASE IF NOT EXISTS $ZV_PRODUCTION_DB CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci;
USE $ZV_PRODUCTION_DB;
SQL
    cat <<'SQL'
SET SESSION lock_wait_timeout = 10;
SET SESSION foreign_key_checks = 0;
SET @zv_views = (SELECT GROUP_CONCAT(CONCAT('`', REPLACE(table_name, '`', '``'), '`'))
  FROM information_schema.tables WHERE table_schema = DATABASE() AND table_type = 'VIEW');
SET @zv_sql = IF(@zv_views IS NULL, 'DO 0', CONCAT('DROP VIEW ', @zv_views));
PREPARE zv_drop FROM @zv_sql;
EXECUTE zv_drop;
SET @zv_tables = (SELECT GROUP_CONCAT(CONCAT('`', REPLACE(table_name, '`', '``'), '`'))
  FROM information_schema.tables WHERE table_schema = DATABASE() AND table_type <> 'VIEW');
SET @zv_sql = IF(@zv_tables IS NULL, 'DO 0', CONCAT('DROP TABLE ', @zv_tables));
PREPARE zv_drop FROM @zv_sql;
EXECUTE zv_drop;
DEALLOCATE PREPARE zv_drop;
SET SESSION foreign_key_checks = 1;
SQL
    cat "$sql_dir/production.sql" "$sql_dir/lease.sql"
}

# One client run, so tests can call it between cases.
zv_mariadb_reset() {
    local dir=$1 password=$2 sql_dir=$3
    zv_mariadb_schema_sql "$sql_dir" | MYSQL_PWD=$password zv_mariadb_client "$dir"
}

# Ends the server (pid files only), waiting for it; kills it if it will not stop.
zv_mariadb_stop() {
    local dir=$1 pid
    for pid in $(zv_mariadb_pids "$dir"); do
        kill -TERM "$pid" 2>/dev/null || true
        zv_wait_gone "$pid" 60 || {
            zv_say "mariadbd $pid did not stop in 60 s; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            zv_wait_gone "$pid" 10 || true
        }
    done
}

# Ends the server at once, as a crash would: no shutdown, InnoDB recovers at the next start.
zv_mariadb_kill() {
    local dir=$1 pid
    for pid in $(zv_mariadb_pids "$dir"); do
        kill -KILL "$pid" 2>/dev/null || true
        zv_wait_gone "$pid" 10 || zv_die "mariadbd $pid survived SIGKILL"
    done
}
