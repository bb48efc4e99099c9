#!/usr/bin/env bash
# The private Galera cluster of scripts/servers: a row committed on galera1 is read on galera3,
# and galera2, killed and started again, rejoins with what it missed, from its own data or, when
# that is broken, from a full copy. Needs the cluster
# (scripts/servers start --galera, as scripts/test does); fails without it.
#
#   galera_cluster_test.sh SOURCE_DIR
set -euo pipefail

root=$1
for name in ZV_SERVERS_DIR ZV_GALERA_PORT_1 ZV_GALERA_PORT_2 ZV_GALERA_PORT_3 ZV_GALERA_USER \
    ZV_GALERA_PASSWORD ZV_GALERA_CA; do
    if [[ -z ${!name:-} ]]; then
        echo "$name is not set: start the private servers with scripts/servers start --galera" \
            "and source the file it names, or run scripts/test" >&2
        exit 1
    fi
done

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# One statement on node N over TLS, the server's certificate checked against the cluster's CA.
# wsrep_sync_wait: a read waits until the node has applied what the cluster committed before.
on_node() {
    local port_name=ZV_GALERA_PORT_$1
    MYSQL_PWD=$ZV_GALERA_PASSWORD mariadb --no-defaults --protocol=tcp --host=127.0.0.1 \
        --port="${!port_name}" --user="$ZV_GALERA_USER" --ssl-ca="$ZV_GALERA_CA" \
        --ssl-verify-server-cert --batch --skip-column-names manufab \
        -e "SET SESSION wsrep_sync_wait = 1; $2"
}
cluster_size() { on_node "$1" "SHOW GLOBAL STATUS LIKE 'wsrep_cluster_size'" | awk '{ print $2 }'; }

key=galera-test-$$
remove_rows() { on_node 1 "DELETE FROM articulos WHERE ide = 'zz' AND id LIKE '$key-%'" || true; }
trap remove_rows EXIT

insert() { on_node 1 "INSERT INTO articulos (ide, id, descripcion) VALUES ('zz', '$key-$1', '$2')"; }

insert 1 'written on galera1'
got=$(on_node 3 "SELECT descripcion FROM articulos WHERE ide = 'zz' AND id = '$key-1'")
[[ $got == 'written on galera1' ]] || fail "galera3 read '$got' for the row written on galera1"

"$root/scripts/servers" kill galera2
insert 2 'written while galera2 was down'
"$root/scripts/servers" restart galera2
for n in 1 2 3; do
    size=$(cluster_size "$n")
    [[ $size == 3 ]] || fail "galera$n sees a cluster of $size nodes after galera2 rejoined"
done
got=$(on_node 2 "SELECT descripcion FROM articulos WHERE ide = 'zz' AND id = '$key-2'")
[[ $got == 'written while galera2 was down' ]] ||
    fail "galera2 read '$got' for the row written while it was down"

# A node that cannot come back from its own data (its redo log overwritten after a crash) is
# given a full copy by a donor instead.
"$root/scripts/servers" kill galera2
head -c 1048576 /dev/zero >"$ZV_SERVERS_DIR/galera/node2/data/ib_logfile0"
insert 3 'written while galera2 was broken'
said=$("$root/scripts/servers" restart galera2 2>&1) || fail "galera2 did not come back: $said"
[[ $said == *'full state transfer'* ]] || fail "galera2 came back without a full transfer: $said"
got=$(on_node 2 "SELECT descripcion FROM articulos WHERE ide = 'zz' AND id = '$key-3'")
[[ $got == 'written while galera2 was broken' ]] ||
    fail "galera2 read '$got' for the row written while it was broken"

((failures == 0)) || exit 1
echo "the cluster replicates, and a killed node rejoins with what it missed, even with its data broken"
