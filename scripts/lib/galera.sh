# shellcheck shell=bash
# A three-node MariaDB Galera cluster on loopback that holds the production database too.
# Sourced by scripts/servers, after mariadb.sh. Everything lives in $1 (the cluster's directory):
# node1..node3, each laid out as the standalone server's directory (data, socket, pid files,
# logs) plus its option file my.cnf; tls (one CA and one certificate for 127.0.0.1, shared by
# the nodes); ports (the block of ports the cluster uses); env (its lines of the settings file).
# Passwords travel in MYSQL_PWD or sit in files of mode 0600, never on a command line.

ZV_GALERA_PROVIDER=/usr/lib/galera/libgalera_smm.so
ZV_GALERA_NODES=(1 2 3)
ZV_GALERA_SST_USER=zv_sst
# Each cluster takes a block of 12 ports from this range: the three client ports, then the
# three group-communication ports, then the IST and the SST receiving ports. It lies below the
# ports Linux gives outgoing connections (32768 on): the peers of a killed node keep calling
# it, and one of their connections must not sit on a port the node needs to start again.
ZV_GALERA_FIRST_PORT=26000
ZV_GALERA_LAST_PORT=27999
# Seconds a node may take to be synced: a full state transfer to a joiner included.
ZV_GALERA_WAIT=300

zv_galera_node_dir() { echo "$1/node$2"; }

# Reads the port block of the cluster in $1 into the global GALERA_BASE.
zv_galera_load_ports() {
    GALERA_BASE=$(cat "$1/ports" 2>/dev/null) && [[ $GALERA_BASE =~ ^[0-9]+$ ]]
}

# Port of KIND (client, gcomm, ist, sst) of node N in the block from BASE.
zv_galera_port() {
    local base=$1 kind=$2 n=$3 offset
    case $kind in
    client) offset=0 ;;
    gcomm) offset=3 ;;
    ist) offset=6 ;;
    sst) offset=9 ;;
    esac
    echo $((base + offset + n - 1))
}

# A block of 12 free ports: the block from $1 when it is free (a cluster made again keeps the
# ports its users were given), else searched from a random block on, so that clusters that
# start side by side (several checkouts on one machine) rarely race for one block. The IST and
# SST ports are only bound during a transfer, so a free port there proves less than elsewhere.
zv_galera_free_block() {
    local wanted=${1:-} blocks=$(((ZV_GALERA_LAST_PORT - ZV_GALERA_FIRST_PORT + 1) / 12)) start i
    local base port
    if [[ $wanted =~ ^[0-9]+$ ]] && ((wanted >= ZV_GALERA_FIRST_PORT &&
        wanted <= ZV_GALERA_LAST_PORT - 11 && (wanted - ZV_GALERA_FIRST_PORT) % 12 == 0)); then
        # The old cluster's connections may linger in TIME_WAIT on these ports.
        for ((port = wanted; port < wanted + 12; port++)); do
            zv_port_taken "$port" --live && break
        done
        if ((port == wanted + 12)); then
            echo "$wanted"
            return 0
        fi
    fi
    start=$((RANDOM % blocks))
    for ((i = 0; i < blocks; i++)); do
        base=$((ZV_GALERA_FIRST_PORT + (start + i) % blocks * 12))
        for ((port = base; port < base + 12; port++)); do
            zv_port_taken "$port" && continue 2
        done
        echo "$base"
        return 0
    done
    return 1
}

zv_galera_write_config() {
    local gdir=$1 n=$2 base=$3 sst_password=$4 node user='' addresses='' m
    node=$(zv_galera_node_dir "$gdir" "$n")
    zv_is_root && user=user=root
    for m in "${ZV_GALERA_NODES[@]}"; do
        addresses+=${addresses:+,}127.0.0.1:$(zv_galera_port "$base" gcomm "$m")
    done
    local gcomm ist sst
    gcomm=$(zv_galera_port "$base" gcomm "$n")
    ist=$(zv_galera_port "$base" ist "$n")
    sst=$(zv_galera_port "$base" sst "$n")
    (
        umask 077
        # The IST and SST addresses are set: their defaults (the group port + 1, and 4444)
        # collide with the next node's group port and with each other.
        cat >"$node/my.cnf" <<CNF
[mariadbd]
$user
datadir=$node/data
socket=$node/mysqld.sock
port=$(zv_galera_port "$base" client "$n")
bind-address=127.0.0.1
pid-file=$node/mysqld.pid
log-error=$node/mysqld.log
character-set-server=utf8mb3
collation-server=utf8mb3_general_ci
ssl-ca=$gdir/tls/ca.pem
ssl-cert=$gdir/tls/server-cert.pem
ssl-key=$gdir/tls/server-key.pem
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
wsrep_on=ON
wsrep_provider=$ZV_GALERA_PROVIDER
wsrep_cluster_name=zovudevoziz
wsrep_cluster_address=gcomm://$addresses
wsrep_node_name=galera$n
wsrep_node_address=127.0.0.1:$gcomm
wsrep_provider_options=base_port=$gcomm;gmcast.listen_addr=tcp://127.0.0.1:$gcomm;ist.recv_addr=127.0.0.1:$ist;gcache.size=64M
wsrep_sst_method=mariabackup
wsrep_sst_receive_address=127.0.0.1:$sst
wsrep_sst_auth=$ZV_GALERA_SST_USER:$sst_password

[sst]
# socat listens on every address unless told otherwise; the transfer's logs stay with the node.
sockopt=bind=127.0.0.1
sst-log-archive-dir=$node/sst-log-archive
CNF
    )
}

zv_galera_launch() {
    local node=$1
    shift
    # setsid: the node must outlive this script and its terminal, and a state transfer's
    # helpers stay in its session; fd 9 is the directory lock. TMPDIR: the server's and the
    # transfer's temporary files stay with the node.
    TMPDIR=$node/tmp setsid "$(zv_mariadb_bin mariadbd)" --defaults-file="$node/my.cnf" "$@" \
        </dev/null >>"$node/mysqld.out" 2>&1 9<&- &
    echo "$!" >"$node/launch.pid"
}

# A wsrep status value of the node (MYSQL_PWD holds the root password).
zv_galera_status() {
    zv_mariadb_client "$1" --connect-timeout=2 -e "SHOW GLOBAL STATUS LIKE '$2'" 2>/dev/null |
        awk '{ print $2 }'
}

# Waits until the node is synced with the cluster and ready for queries; false when it died or
# took too long.
zv_galera_wait() {
    local node=$1 i
    for ((i = 0; i < ZV_GALERA_WAIT * 5; i++)); do
        zv_mariadb_running "$node" || return 1
        if [[ -S $node/mysqld.sock &&
            $(zv_galera_status "$node" wsrep_local_state_comment) == Synced &&
            $(zv_galera_status "$node" wsrep_ready) == ON ]]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Value of FIELD (uuid, seqno, safe_to_bootstrap) in the node's grastate.dat.
zv_galera_grastate() {
    awk -v f="$2:" '$1 == f { print $2 }' "$1/data/grastate.dat" 2>/dev/null
}

# The last committed position (uuid:seqno) of a node that did not stop cleanly, read from its
# InnoDB pages by a run of the server that only recovers.
zv_galera_recover() {
    local node=$1 position
    TMPDIR=$node/tmp "$(zv_mariadb_bin mariadbd)" --defaults-file="$node/my.cnf" --wsrep-recover \
        --log-error="$node/recover.log" </dev/null >/dev/null 2>&1 9<&- || true
    position=$(sed -n 's/.*WSREP: Recovered position: *\([0-9a-f-]*:-\{0,1\}[0-9]*\).*/\1/p' \
        "$node/recover.log" | tail -n 1)
    [[ -n $position ]] || return 1
    echo "$position"
}

# Processes left in a node's session after its server ended (the helpers of a state transfer).
# Read with builtins only: a fork for each process on the machine takes seconds.
zv_galera_session_leftovers() {
    local leader=$1 file line pid session
    [[ $leader =~ ^[0-9]+$ ]] || return 0
    for file in /proc/[0-9]*/stat; do
        { read -r line <"$file"; } 2>/dev/null || continue
        pid=${line%% *}
        line=${line##*) }
        read -r _ _ _ session _ <<<"$line"
        [[ $session == "$leader" && $pid != "$leader" ]] && echo "$pid"
    done
    return 0
}

# Kills what a node left running in its session, once its server is gone.
zv_galera_reap() {
    local node=$1 leader pid
    leader=$(cat "$node/launch.pid" 2>/dev/null) || return 0
    zv_alive "$leader" && return 0
    for pid in $(zv_galera_session_leftovers "$leader"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
}

zv_galera_kill() {
    zv_mariadb_kill "$1"
    zv_galera_reap "$1"
}

# A clean shutdown. A node that is joining waits for its state transfer to end before it shuts
# down, and a joiner's half-copied data is of no use: such a node is killed, and so is one that
# does not stop within 15 s.
zv_galera_stop_node() {
    local node=$1 leader pid
    leader=$(cat "$node/launch.pid" 2>/dev/null) || leader=''
    if zv_mariadb_running "$node" && [[ -n $(zv_galera_session_leftovers "$leader") ]]; then
        zv_galera_kill "$node"
        return
    fi
    for pid in $(zv_mariadb_pids "$node"); do
        kill -TERM "$pid" 2>/dev/null || true
        zv_wait_gone "$pid" 15 || {
            zv_say "${node##*/}: mariadbd $pid did not stop in 15 s; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            zv_wait_gone "$pid" 10 || true
        }
    done
    zv_galera_reap "$node"
}

# Stops every node, side by side; the cluster's data stays.
zv_galera_stop() {
    local gdir=$1 n pids=()
    [[ -d $gdir ]] || return 0
    for n in "${ZV_GALERA_NODES[@]}"; do
        zv_galera_stop_node "$(zv_galera_node_dir "$gdir" "$n")" &
        pids+=($!)
    done
    wait "${pids[@]}" || true
}

zv_galera_any_running() {
    local n
    for n in "${ZV_GALERA_NODES[@]}"; do
        zv_mariadb_running "$(zv_galera_node_dir "$1" "$n")" && return 0
    done
    return 1
}

# Starts a node that is not running; it joins the running ones. After a crash it starts from
# the position it recovers, so that it catches up by incremental transfer. With --bootstrap it
# forms a new cluster of its own instead. MYSQL_PWD holds the root password.
zv_galera_start_node() {
    local node=$1 bootstrap=${2:-} args=() position
    zv_mariadb_running "$node" && return 0
    zv_galera_reap "$node"
    if [[ $(zv_galera_grastate "$node" seqno) == -1 ]]; then
        position=$(zv_galera_recover "$node") || {
            zv_say "no position recovered; see $node/recover.log"
            return 1
        }
        args+=(--wsrep-start-position="$position")
    fi
    [[ $bootstrap == --bootstrap ]] && args+=(--wsrep-new-cluster)
    zv_galera_launch "$node" "${args[@]}"
    zv_galera_wait "$node"
}

# The node to form the cluster again when none runs: the one that its state file calls safe
# to bootstrap (the last to stop cleanly), else the one that recovers the highest position.
zv_galera_bootstrap_node() {
    local gdir=$1 n node position seqno best='' best_seqno=-2
    for n in "${ZV_GALERA_NODES[@]}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        if [[ $(zv_galera_grastate "$node" safe_to_bootstrap) == 1 ]]; then
            echo "$n"
            return 0
        fi
    done
    for n in "${ZV_GALERA_NODES[@]}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        seqno=$(zv_galera_grastate "$node" seqno)
        if [[ $seqno == -1 || -z $seqno ]]; then
            position=$(zv_galera_recover "$node") || continue
            seqno=${position##*:}
        fi
        if ((seqno > best_seqno)); then
            best=$n
            best_seqno=$seqno
        fi
    done
    [[ -n $best ]] || return 1
    node=$(zv_galera_node_dir "$gdir" "$best")
    sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$node/data/grastate.dat"
    echo "$best"
}

# The last lines of a node's log, which tell why it stopped or would not start.
zv_galera_show_log() {
    local node=$1
    zv_say "--- last lines of $node/mysqld.log"
    tail -n 25 "$node/mysqld.log" >&2 2>/dev/null || true
}

# Starts a node that is down so that it joins the running ones (MYSQL_PWD holds the root
# password). One that will not come back from its own data gets all of it from a donor instead:
# without its state file it asks for a full state transfer.
zv_galera_rejoin() {
    local node=$1 name=galera${1##*/node}
    zv_galera_start_node "$node" && return 0
    zv_galera_show_log "$node"
    zv_say "$name did not rejoin; starting it again with a full state transfer"
    zv_galera_kill "$node"
    rm -f "$node/data/grastate.dat" "$node/data/gvwstate.dat" "$node/data/galera.cache"
    zv_galera_start_node "$node" && return 0
    zv_galera_show_log "$node"
    return 1
}

# Brings every node that is not running back (MYSQL_PWD holds the root password): they join a
# node that runs, or the one chosen to form the cluster again when none does.
zv_galera_revive() {
    local gdir=$1 n node
    if ! zv_galera_any_running "$gdir"; then
        n=$(zv_galera_bootstrap_node "$gdir") || return 1
        zv_say "forming the Galera cluster again from galera$n"
        node=$(zv_galera_node_dir "$gdir" "$n")
        zv_galera_start_node "$node" --bootstrap || {
            zv_galera_show_log "$node"
            return 1
        }
    fi
    for n in "${ZV_GALERA_NODES[@]}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        zv_mariadb_running "$node" && continue
        zv_say "starting galera$n again"
        zv_galera_rejoin "$node" || return 1
    done
}

# The account that a donor's mariabackup uses to copy its node, with no more rights than that.
zv_galera_sst_account_sql() {
    cat <<SQL
CREATE USER '$ZV_GALERA_SST_USER'@'localhost' IDENTIFIED BY '$1';
GRANT RELOAD, PROCESS, LOCK TABLES, BINLOG MONITOR, SLAVE MONITOR ON *.*
  TO '$ZV_GALERA_SST_USER'@'localhost';
SQL
}

# What a cluster needs besides the standalone server's programs.
zv_galera_check() {
    [[ -e $ZV_GALERA_PROVIDER ]] || zv_die "$ZV_GALERA_PROVIDER not found: run scripts/setup"
    command -v mariabackup >/dev/null || zv_die "mariabackup not found: run scripts/setup"
    command -v socat >/dev/null || zv_die "socat not found: run scripts/setup"
}

# Lays out a new cluster: a data directory for node 1 (the others get copies of it), certificates,
# a free port block (the one from WANTED_BASE when it is free), option files.
zv_galera_init() {
    local gdir=$1 sst_password=$2 wanted_base=${3:-} base n node
    mkdir -m 0700 "$gdir"
    zv_mariadb_tls "$gdir" || return 1
    base=$(zv_galera_free_block "$wanted_base") || {
        zv_say "no 12 free ports from $ZV_GALERA_FIRST_PORT to $ZV_GALERA_LAST_PORT"
        return 1
    }
    echo "$base" >"$gdir/ports"
    zv_mariadb_init "$(zv_galera_node_dir "$gdir" 1)" || return 1
    for n in "${ZV_GALERA_NODES[@]}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        [[ -d $node ]] || mkdir -m 0700 "$node" "$node/data" "$node/tmp"
        zv_galera_write_config "$gdir" "$n" "$base" "$sst_password"
    done
}

# Starts a new cluster laid out by zv_galera_init. Node 1 forms it and gets the root password,
# the SST account and the production database, then shuts down; nodes 2 and 3 get a copy of its
# data directory, which is what a state transfer would give them (mariabackup copies files too)
# without the ten seconds that its script sleeps before each transfer. Node 1 forms the cluster
# again from its saved state and the others join it with the same state, so no transfer runs.
zv_galera_first_start() {
    local gdir=$1 password=$2 sst_password=$3 sql_dir=$4 first n node errors
    first=$(zv_galera_node_dir "$gdir" 1)
    MYSQL_PWD='' zv_galera_start_node "$first" --bootstrap || return 1
    # Node 1 is alone and its data is copied: nothing needs replicating, and a replicated
    # statement that sets a password would keep it in the writeset cache.
    MYSQL_PWD='' zv_mariadb_client "$first" -e 'SET GLOBAL wsrep_on = OFF' || return 1
    if ! errors=$(zv_galera_sst_account_sql "$sst_password" |
        MYSQL_PWD='' zv_mariadb_client "$first" 2>&1); then
        zv_say "${errors//$sst_password/...}"
        return 1
    fi
    zv_mariadb_provision "$first" "$password" "$sql_dir" || return 1
    zv_galera_stop_node "$first"
    [[ $(zv_galera_grastate "$first" safe_to_bootstrap) == 1 ]] || {
        zv_say "galera1 did not save its state when it stopped; see $first/mysqld.log"
        return 1
    }
    for n in "${ZV_GALERA_NODES[@]:1}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        cp -a "$first/data/." "$node/data/" || return 1
        # The ring buffer of writesets is each node's own, and only one node may form the cluster.
        rm -f "$node/data/galera.cache" "$node/data/gvwstate.dat"
        sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 0/' "$node/data/grastate.dat"
    done
    MYSQL_PWD=$password zv_galera_start_node "$first" --bootstrap || return 1
    for n in "${ZV_GALERA_NODES[@]:1}"; do
        MYSQL_PWD=$password zv_galera_start_node "$(zv_galera_node_dir "$gdir" "$n")" || return 1
    done
}

# The cluster's lines of the settings file.
zv_galera_write_env() {
    local gdir=$1 password=$2 base n hosts='' lines=()
    zv_galera_load_ports "$gdir" || return 1
    base=$GALERA_BASE
    for n in "${ZV_GALERA_NODES[@]}"; do
        hosts+=${hosts:+,}127.0.0.1:$(zv_galera_port "$base" client "$n")
        lines+=("ZV_GALERA_PORT_$n=$(zv_galera_port "$base" client "$n")"
            "ZV_GALERA_SOCKET_$n=$(zv_galera_node_dir "$gdir" "$n")/mysqld.sock")
    done
    (
        umask 077
        for name_value in "ZV_GALERA_HOSTS=$hosts" "${lines[@]}" "ZV_GALERA_USER=root" \
            "ZV_GALERA_PASSWORD=$password" "ZV_GALERA_CA=$gdir/tls/ca.pem"; do
            echo "export ${name_value%%=*}=$(zv_quote "${name_value#*=}")"
        done >"$gdir/env"
    )
}

# A running, synced node to send statements to; false when there is none.
zv_galera_synced_node() {
    local gdir=$1 n node
    for n in "${ZV_GALERA_NODES[@]}"; do
        node=$(zv_galera_node_dir "$gdir" "$n")
        zv_mariadb_running "$node" || continue
        [[ $(zv_galera_status "$node" wsrep_local_state_comment) == Synced ]] || continue
        echo "$node"
        return 0
    done
    return 1
}
