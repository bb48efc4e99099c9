# shellcheck shell=bash
# What the Windows tests under wine share: a throwaway wine prefix per test, made from the
# prepared one; checks counted and summed up as GoogleTest does, so that scripts/windows adds
# them to its totals. Sourced, with ZV_WINE (wine's loader), ZV_WINESERVER and
# ZV_WINE_TEMPLATE (the prepared prefix) set.

passed=0
failed=0
failures=()

# check NAME COMMAND...: one named check, passed when COMMAND succeeds; its status.
check() {
    local name=$1
    shift
    if "$@"; then
        echo "[       OK ] $name"
        passed=$((passed + 1))
    else
        echo "[  FAILED  ] $name"
        failed=$((failed + 1))
        failures+=("$name")
        return 1
    fi
}

summary() {
    echo "[  PASSED  ] $passed tests."
    if ((failed > 0)); then
        echo "[  FAILED  ] $failed tests, listed below:"
        printf '[  FAILED  ] %s\n' "${failures[@]}"
    fi
    ((failed == 0))
}

# Waits up to SECONDS (tenths allowed) for COMMAND to succeed.
within() {
    local seconds=$1 i
    shift
    for ((i = 0; i < ${seconds%.*} * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# A new prefix in DIR: a copy of the prepared one, its large system folders as hard links (wine
# writes into them only when it updates a prefix, which the copied stamp keeps it from), the
# rest copied. An automatic service starts with every new
# wineserver of its prefix: each test has its own.
new_prefix() {
    local dir=$1 windows
    mkdir -p "$dir"
    # .update-timestamp too: without it wine would update the prefix first, 10 s more.
    cp -a "$ZV_WINE_TEMPLATE"/*.reg "$ZV_WINE_TEMPLATE"/.update-timestamp \
        "$ZV_WINE_TEMPLATE/dosdevices" "$dir/"
    (cd "$ZV_WINE_TEMPLATE" && find drive_c -type d) | (cd "$dir" && xargs mkdir -p)
    windows=$ZV_WINE_TEMPLATE/drive_c/windows
    (cd "$ZV_WINE_TEMPLATE" && find drive_c -type f ! -path 'drive_c/windows/system32/*' \
        ! -path 'drive_c/windows/syswow64/*' -print0) |
        (cd "$ZV_WINE_TEMPLATE" && xargs -0 cp --parents -t "$dir")
    cp -al "$windows/system32/." "$dir/drive_c/windows/system32/"
    [[ ! -d $windows/syswow64 ]] || cp -al "$windows/syswow64/." "$dir/drive_c/windows/syswow64/"
    [[ -r $dir/system.reg && -d $dir/drive_c/windows/system32 ]] || {
        echo "no wine prefix could be made in $dir from $ZV_WINE_TEMPLATE" >&2
        exit 1
    }
    export WINEPREFIX=$dir
}

# Keeps the prefix's service manager, and the services it runs, alive between wine commands:
# wine ends them once no program of the prefix is left. Waits until it is up, so that no later
# command starts it with its own output pipe.
keeper_fifo=''
start_keeper() {
    keeper_fifo=$WINEPREFIX/keeper.fifo
    mkfifo "$keeper_fifo"
    WINEDEBUG=-all "$ZV_WINE" cmd /c pause <"$keeper_fifo" >/dev/null 2>&1 &
    exec {keeper}>"$keeper_fifo"
    within 30 services_up || true
}

# True once the prefix's service manager runs (other prefixes may run theirs).
services_up() {
    local pid
    for pid in $(pgrep -f 'system32\\services\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

# Ends everything of the prefix and removes it.
drop_prefix() {
    [[ -z ${keeper:-} ]] || exec {keeper}>&-
    "$ZV_WINESERVER" -k 2>/dev/null || true
    "$ZV_WINESERVER" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}

# Runs a wine command quietly; its output on standard output.
wine_run() {
    WINEDEBUG=-all "$ZV_WINE" "$@" 2>/dev/null
}

# The real exit status of a Windows command: wine's own is cut to 8 bits (1603 gives 67).
wine_status() {
    local out
    out=$(wine_run cmd /c "$* & echo status=%ERRORLEVEL%" | tr -d '\r')
    sed -n 's/.*status=\([0-9-]*\).*/\1/p' <<<"$out" | tail -n 1
}
