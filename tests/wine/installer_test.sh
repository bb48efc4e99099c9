#!/usr/bin/env bash
# The installer under wine, in a throwaway prefix: a silent install puts the programs, the
# shortcut and the service in place; a service started without config.ini stops and its log
# says why; an upgrade from a lower version keeps the site's config.ini and starts the service
# again; a downgrade is refused; an uninstall removes programs, shortcut and service and leaves
# config.ini and the log. scripts/windows test runs it with ZV_WINE, ZV_WINESERVER,
# ZV_WINE_TEMPLATE, ZV_MSI (the built installer), ZV_MSI_OLDER (the same at a lower version)
# and ZV_MSI_VERSION (the built installer's version) set.
set -uo pipefail
# shellcheck source=throwaway_prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/throwaway_prefix.sh"

new_prefix "$(mktemp -d "${TMPDIR:-/tmp}/zv-installer.XXXXXX")/prefix"
trap 'drop_prefix; rm -rf "$(dirname "$WINEPREFIX")"' EXIT
start_keeper

programs="$WINEPREFIX/drive_c/Program Files/zovudevoziz"
data="$WINEPREFIX/drive_c/ProgramData/zovudevoziz"
msi_older=$(wine_run winepath -w "$ZV_MSI_OLDER" | tr -d '\r')
msi=$(wine_run winepath -w "$ZV_MSI" | tr -d '\r')

installed_files() {
    [[ -f $programs/zovudevoziz.exe && -f $programs/zovudevoziz.com &&
        -f $programs/libmariadb.dll && -f $data/config.ini.example ]]
}
shortcut() {
    [[ -n $(find "$WINEPREFIX/drive_c" -name 'zovudevoziz.lnk' -path '*Start Menu*' 2>/dev/null) ]]
}
# sc qc is not in wine: the service's registry key.
service_registered() {
    local key
    key=$(wine_run reg query 'HKLM\System\CurrentControlSet\Services\zovudevoziz' | tr -d '\r')
    grep -q 'Start *REG_DWORD *0x2$' <<<"$key" &&
        grep -qF 'zovudevoziz\zovudevoziz.com' <<<"$key" &&
        grep -qF -- '--service --service-name zovudevoziz --config "C:\ProgramData\zovudevoziz\config.ini"' <<<"$key"
}
service_in() { wine_run sc query zovudevoziz | tr -d '\r' | grep -q "STATE.*$1"; }
service_gone() { ! wine_run sc query zovudevoziz >/dev/null; }
log_has() { grep -qF -- "$1" "$data/zovudevoziz.log" 2>/dev/null; }
installed_version() {
    wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
        tr -d '\r' | grep -A20 'DisplayName.*zovudevoziz' | grep -q "DisplayVersion.*$1"
}

# A silent install of the lower version: everything in place, the service registered but not
# started (there is no config.ini yet).
check "a silent install succeeds" [ "$(wine_status msiexec /i "$msi_older" /qn)" = 0 ]
check "the programs, the client library and config.ini.example are in place" installed_files
check "the Start menu has the window's shortcut" shortcut
check "the service is registered, automatic, with ProgramData's config.ini" service_registered
check "a first install leaves the service stopped" service_in STOPPED

# Started without config.ini: it stops, and its log names the file.
wine_run net start zovudevoziz >/dev/null
check "a service without config.ini stops" within 20 service_in STOPPED
check "and its log says why" within 10 log_has \
    'config.ini: The specified file was not found; the service does not run without it'

# The site's config.ini, the service running, then an upgrade.
printf 'db.site.local\r\nsite\r\nsite-secret\r\n\r\nDSN=site-erp\r\n' >"$data/config.ini"
cp "$data/config.ini" "$WINEPREFIX/../config.ini.before"
wine_run net start zovudevoziz >/dev/null
check "configured, the service runs" within 30 service_in RUNNING
check "an upgrade from a lower version succeeds" [ "$(wine_status msiexec /i "$msi" /qn)" = 0 ]
check "the upgrade installs the new version" installed_version "$ZV_MSI_VERSION"
check "the upgrade keeps the site's config.ini" cmp -s "$data/config.ini" \
    "$WINEPREFIX/../config.ini.before"
# Started three times: without config.ini, configured, and after the upgrade.
started_again() {
    (($(grep -c 'service zovudevoziz started' "$data/zovudevoziz.log") >= 3)) &&
        service_in RUNNING
}
check "the upgrade starts the service again, logging to ProgramData" within 30 started_again

# A downgrade: refused with 1603, the newer version stays.
check "a downgrade is refused" [ "$(wine_status msiexec /i "$msi_older" /qn)" = 1603 ]
# Its message: wine's msiexec writes a launch condition's text in no log, but the package
# carries it for Windows' to show.
downgrade_message() {
    msiinfo export "$ZV_MSI" LaunchCondition | grep -q $'^NOT WIX_DOWNGRADE_DETECTED\tA newer version of zovudevoziz is already installed'
}
check "the package says why it refuses a downgrade" downgrade_message
check "and the newer version stays" installed_version "$ZV_MSI_VERSION"

# Uninstall: programs, shortcut and service go; the site's config.ini and log stay. Wine's
# msiexec does not wait for a running service to stop before it removes the files (Windows'
# does), and a running program's file cannot go: the service is stopped first.
wine_run net stop zovudevoziz >/dev/null
check "a silent uninstall succeeds" [ "$(wine_status msiexec /x "$msi" /qn)" = 0 ]
check "the programs are gone" [ ! -e "$programs/zovudevoziz.exe" -a ! -e "$programs/zovudevoziz.com" ]
check "the shortcut is gone" eval '! shortcut'
check "the service is gone" within 20 service_gone
check "config.ini and the log stay" [ -f "$data/config.ini" -a -f "$data/zovudevoziz.log" ]

summary
