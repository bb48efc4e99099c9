#!/usr/bin/env bash
# Every alert's runbook_url points at a section of the operating page that exists: a heading whose
# anchor (lower case, blanks as hyphens, other punctuation dropped) is the link's fragment.
set -euo pipefail
root=$1
rules=$root/dist/prometheus/zovudevoziz.rules.yml
page=$root/doc/operating.md

anchors=$(sed -n 's/^#\{1,6\} //p' "$page" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g')
links=$(sed -n 's|.*runbook_url: *"file:///usr/share/doc/zovudevoziz/doc/operating.md#\([^"]*\)".*|\1|p' "$rules")
alerts=$(grep -c '^ *- alert:' "$rules")
[[ $(grep -c 'runbook_url:' "$rules") == "$alerts" ]] || {
    echo "an alert without a runbook_url into operating.md" >&2
    exit 1
}
status=0
for link in $links; do
    grep -qx -- "$link" <<<"$anchors" || {
        echo "runbook_url #$link: no such section in doc/operating.md" >&2
        status=1
    }
done
exit $status
