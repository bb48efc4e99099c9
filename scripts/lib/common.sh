# shellcheck shell=bash
# Shell helpers shared by the scripts. Sourced, not run; expects bash with `set -euo pipefail`.

zv_say() { printf '%s\n' "$*" >&2; }
zv_die() {
    printf '%s: %s\n' "${0##*/}" "$*" >&2
    exit 1
}

# Single-quotes a value for a POSIX shell.
zv_quote() {
    local q="'\\''"
    printf "'%s'" "${1//\'/$q}"
}

zv_is_root() { [[ $(id -u) -eq 0 ]]; }

# Configures build directory DIR from the checkout in the current directory for the build that
# is shipped (cmake/shipped_build.cmake says which type it is and its flags), whatever type DIR
# had before; further cmake arguments follow DIR.
zv_configure_shipped() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -UCMAKE_BUILD_TYPE "$@"
}

# True while PID is a live process (a zombie waiting for its reaper counts as gone).
zv_alive() {
    local pid=$1 stat
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# The process group of PID.
zv_process_group() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    awk '{ print $3 }' <<<"$stat"
}

# True when PID is alive and runs the program NAME (guards against a recycled pid).
zv_alive_as() {
    local pid=$1 name=$2 comm
    zv_alive "$pid" || return 1
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
    [[ $comm == "$name" ]]
}

# Waits up to SECONDS for PID to end; false when it is still alive.
zv_wait_gone() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < seconds * 20; i++)); do
        zv_alive "$pid" || return 0
        sleep 0.05
    done
    ! zv_alive "$pid"
}

# True when any IPv4/IPv6 socket has local TCP port PORT (listening or not). With --live, a
# socket in TIME_WAIT does not count: a server that binds with SO_REUSEADDR (MariaDB, Galera,
# socat) takes the port all the same, as one that was just stopped wants to.
zv_port_taken() {
    local hex file tables=() ignored=none
    hex=$(printf '%04X' "$1")
    [[ ${2:-} == --live ]] && ignored=06
    for file in /proc/net/tcp /proc/net/tcp6; do
        [[ -r $file ]] && tables+=("$file")
    done
    ((${#tables[@]})) || return 1
    awk -v p=":$hex" -v ignored="$ignored" \
        'FNR > 1 && substr($2, length($2) - 4) == p && $4 != ignored { found = 1 } END { exit !found }' \
        "${tables[@]}"
}

# First port from START on that no socket uses and that is not among the further arguments.
zv_free_port() {
    local start=$1 port skip
    shift
    for ((port = start; port < start + 200; port++)); do
        for skip in "$@"; do
            [[ $port == "$skip" ]] && continue 2
        done
        zv_port_taken "$port" || {
            echo "$port"
            return 0
        }
    done
    return 1
}

# A random alphanumeric password: safe unquoted in SQL literals, option files and shells.
zv_random_password() {
    local pw
    pw=$(head -c 64 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9')
    printf '%s' "${pw:0:24}"
}

# Absolute path of the MariaDB client library, as the dynamic loader would find it.
zv_mariadb_library() {
    local arch path
    arch=$(gcc -print-multiarch 2>/dev/null || true)
    for path in ${arch:+/usr/lib/$arch/libmariadb.so.3 /lib/$arch/libmariadb.so.3}; do
        [[ -e $path ]] && {
            echo "$path"
            return 0
        }
    done
    path=$(/sbin/ldconfig -p 2>/dev/null | awk '$1 == "libmariadb.so.3" { print $NF; exit }')
    [[ -n $path ]] || return 1
    echo "$path"
}

# A CA of its own (named NAME) and a server certificate it signed for 127.0.0.1 (an IP address
# in the subject alternative name, so that clients can verify the host), in DIR: ca.pem,
# server-cert.pem and server-key.pem. The CA's key stays there too: tests may sign more with it.
zv_tls_certificates() {
    local tls=$1 name=$2
    command -v openssl >/dev/null || zv_die "openssl not found: run scripts/setup"
    mkdir -m 0700 "$tls"
    (
        cd "$tls" || exit 1
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -keyout ca-key.pem -out ca.pem -days 3650 -subj "/CN=$name" \
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
        openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -keyout server-key.pem -out server.csr -subj "/CN=127.0.0.1"
        printf '%s\n' basicConstraints=CA:FALSE subjectAltName=IP:127.0.0.1 \
            keyUsage=digitalSignature extendedKeyUsage=serverAuth >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -set_serial "0x$(openssl rand -hex 8)" \
            -days 3650 -extfile server.ext -out server-cert.pem
        rm -f server.csr server.ext
    )
}

# Stops the private servers of a run that made its own servers directory DIR (with mktemp), and
# removes the directory: a start that failed before it wrote anything leaves DIR empty, and
# `scripts/servers stop` leaves an unmarked directory alone.
zv_drop_servers_dir() {
    local dir=$1 root
    [[ -n $dir && -d $dir ]] || return 0
    if [[ -z $(ls -A "$dir") ]]; then
        rmdir "$dir"
    else
        root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
        "$root/scripts/servers" stop
    fi
}
