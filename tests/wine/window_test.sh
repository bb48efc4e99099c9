#!/usr/bin/env bash
# The window program under wine, in a throwaway prefix, on the X display it is given: without
# config.ini the error box captioned with the title comes while no Form1 exists, and Form1
# (814 x 364 client area) after Return, the error in the window program's log; configured
# against the private servers it shows the state after a cycle; Alt+F4 ends it with status 0;
# started minimised, it stays so and cycles run. scripts/windows test runs it with ZV_WINE,
# ZV_WINESERVER, ZV_WINE_TEMPLATE, ZV_WINDOW_PROGRAM (zovudevoziz.exe), ZV_WINDOW_PROBE
# (window_probe.exe), ZV_CLIENT_LIBRARY (libmariadb.dll) and the servers' settings set.
set -uo pipefail
# shellcheck source=throwaway_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/throwaway_prefix.sh"

[[ -n ${DISPLAY:-} ]] || {
    echo "window_test.sh: no X display (run it under xvfb-run)" >&2
    exit 2
}
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-window.XXXXXX")
new_prefix "$work/prefix"
program_pid=''
trap '[[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null; drop_prefix; rm -rf "$work"' EXIT
# Without a window manager, wine's own frames: a window hides in a tenth of a second, not two.
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
app=$work/app
mkdir -p "$app"
cp "$ZV_WINDOW_PROGRAM" "$ZV_CLIENT_LIBRARY" "$ZV_WINDOW_PROBE" "$app/"
title=zovudevoziz

# What window_probe.exe says of Form1 (it ends with status 1 while there is none).
probe() { (cd "$app" || exit; wine_run ./window_probe.exe; true) | tr -d '\r'; }
probe_says() { grep -qx -- "$1" <<<"$(probe)"; }
form_shown() { probe_says 'visible 1'; }
no_form() { probe_says 'no Form1'; }
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
box_up() { [[ -n $(visible "$title") ]]; }
# Keys go where the pointer is: without a window manager the focus follows it.
press() {
    local window
    window=$(visible "$1")
    [[ -n $window ]] || return 1
    xdotool mousemove --window "$window" 20 20 && sleep 0.3 && xdotool key "$2"
}
# start INTERVAL [start's options]: the window program with cycles every INTERVAL ms, through
# wine's start when given its options (/min: as a shortcut set to run minimised does).
start() {
    local interval=$1 through=()
    shift
    (($# == 0)) || through=(start "$@" /wait)
    (cd "$app" && WINEDEBUG=-all exec "$ZV_WINE" "${through[@]}" zovudevoziz.exe --interval \
        "$interval" --mysql-port "$ZV_MYSQL_PORT") >>"$work/out" 2>&1 &
    program_pid=$!
}
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
# Alt+F4 on Form1 (or its close button's message, given "message"); true when the program
# then ends with status 0.
closed_with_0() {
    local status
    if [[ ${1:-} == message ]]; then
        (cd "$app" && wine_run ./window_probe.exe --close) >/dev/null || return 1
    else
        press Form1 alt+F4 || return 1
    fi
    within 30 ended || return 1
    wait "$program_pid"
    status=$?
    program_pid=''
    [[ $status == 0 ]]
}

# What the program said and whether it still runs, for a check that failed.
tell() {
    echo "  prefix: $(ls "$WINEPREFIX" 2>&1 | tr '\n' ' ')"
    echo "  program: $(ended && echo ended || echo running)"
    sed 's/^/  program: /' "$work/out"
}

# No config.ini: the box first, Form1 after it. Each failed cycle would bring a box again:
# none is due before the close.
start 60000
check "without config.ini the error box captioned with the title appears" within 40 box_up ||
    tell
check "while no Form1 exists" no_form
press "$title" Return
check "after Return Form1 appears" within 20 form_shown
check "with a client area of 814 x 364" probe_says 'client 814x364'
check "Alt+F4 ends it with status 0" closed_with_0
# The box's error stays where a person finds it later: the window program's log in the user's
# local application data.
logged() {
    grep -qF 'zovudevoziz: The specified file was not found.' \
        "$WINEPREFIX"/drive_c/users/*/AppData/Local/zovudevoziz/zovudevoziz.log 2>/dev/null
}
check "and its error stays in the window program's log" logged

# Configured against the private servers: the state after a cycle.
printf '%s\r\n%s\r\n%s\r\n\r\n%s\r\n' "$ZV_MYSQL_HOST" "$ZV_MYSQL_USER" "$ZV_MYSQL_PASSWORD" \
    "$ZV_ERP_CONNECTION" >"$app/config.ini"
start 1000
check "configured, Form1 appears without a box" within 40 form_shown
check "and no box" eval '! box_up'
after_cycle() {
    local texts
    texts=$(probe)
    grep -qx 'text waiting' <<<"$texts" && ! grep -qx 'text none yet' <<<"$texts" &&
        grep -q '^text .* lines and .* headers read, .* rows added' <<<"$texts"
}
check "it shows the state after a cycle" within 40 after_cycle
check "Alt+F4 ends it with status 0" closed_with_0

# Started minimised: Form1 stays minimised and the cycles run.
start 1000 /min
check "started minimised, Form1 is minimised" within 40 probe_says 'minimised 1'
check "and cycles run" within 40 after_cycle
check "its close ends it with status 0" closed_with_0 message
[[ ! -s $work/out ]] || sed 's/^/  program: /' "$work/out"

summary
