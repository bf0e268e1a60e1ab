#!/usr/bin/env bash
# The Linux front end as a user runs it: th2patch13_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix HOME=$work

fail() { echo "FAIL: $*"; exit 1; }

"$bin/make-demo-game" "$work/game" >/dev/null
out=$("$bin/th2patch13" --yes "$work/game" </dev/null) || fail "install exited $?"
grep -q "Installing. Please wait." <<<"$out" || fail "no installing text"
grep -q "Happy hunting!" <<<"$out" || fail "no completion text"
grep -q "Found installed copy of Tarnhold II v1.0-1.2" <<<"$out" || fail "no older-version text"
"$bin/pakls" --check "$work/game/patch13.pak" >/dev/null || fail "the pack fails its check"

# A second run finds the patched game and, without --yes, asks first.
set +e
out=$(echo n | "$bin/th2patch13" "$work/game"); status=$?
set -e
[ "$status" -eq 4 ] || fail "declining the warranty exited $status"
grep -q "Patch 1.3 DoreduDari1 or higher already installed" <<<"$out" || fail "no current-version text"
grep -q "No Warranty" <<<"$out" || fail "no warranty text"

set +e
"$bin/th2patch13" --yes "$work/nowhere" >/dev/null; status=$?
"$bin/th2patch13" --bogus >/dev/null 2>&1; usage=$?
set -e
[ "$status" -eq 3 ] || fail "a missing game exited $status"
[ "$usage" -eq 2 ] || fail "a bad option exited $usage"

list=$("$bin/th2patch13" --list)
grep -Eq '^pack .*addon\\' <<<"$list" || fail "--list shows no pack entry"
grep -Eq '^drop .*\.scc$' <<<"$list" || fail "--list shows no dropped entry"

# Without xdg-open on the path it prints where the readme went.
shown=$(TEMP=$work PATH=/nonexistent "$bin/th2patch13" --readme)
[ "$shown" = "$work/TEMP_TH2_v13_Readme.rtf" ] || fail "--readme printed '$shown'"
grep -q '{\\rtf1' "$shown" || fail "--readme wrote no RTF"

# The viewer gets the path as one argument, whatever the path holds; nothing
# in it is run by a shell.
mkdir -p "$work/viewer" "$work/it's \$(touch pwned)"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/viewer/args"\n' "$work" >"$work/viewer/xdg-open"
chmod +x "$work/viewer/xdg-open"
(cd "$work" && TEMP="$work/it's \$(touch pwned)" PATH="$work/viewer:$PATH" "$bin/th2patch13" --readme >/dev/null)
[ "$(cat "$work/viewer/args")" = "$work/it's \$(touch pwned)/TEMP_TH2_v13_Readme.rtf" ] || fail "viewer got '$(cat "$work/viewer/args")'"
[ ! -e "$work/pwned" ] || fail "part of TEMP was run as a command"
echo "th2patch13: ok"
