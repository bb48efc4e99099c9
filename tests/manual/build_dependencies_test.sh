#!/usr/bin/env bash
# The build dependencies that doc/developing.md lists are those scripts/setup --package installs.
set -euo pipefail
root=$1
listed=$(sed -n '/^### Building the package/,/^#/p' "$root/doc/developing.md" |
    sed -n 's/^| \(`[^|]*\) |.*/\1/p' | grep -o '`[^`]*`' | tr -d '`' | sort)
installed=$("$root/scripts/setup" --package --list | sort)
if [[ $listed != "$installed" ]]; then
    echo "doc/developing.md lists:"; echo "$listed"
    echo "scripts/setup --package installs:"; echo "$installed"
    exit 1
fi
echo "$(wc -l <<<"$installed") build dependencies, as listed"
