#!/usr/bin/env bash
# The README's unattended example, its lines taken from README.md and run in
# bash as a reader pastes them, from the checkout, with this build's folder
# for build/windows: the game folder it makes is installed into, and the log
# it shows says so.
#   readme_example_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$1 binary_dir=$2

fail() { echo "FAIL: $*"; exit 1; }

lines=$(sed -n '/^<!-- unattended example -->$/,/^<!-- end of the unattended example -->$/p' "$source_dir/README.md" |
  grep '^    ' | sed 's/^    //') || true
[ -n "$lines" ] || fail "README.md holds no unattended example between its markers"
lines=${lines//build\/windows/$binary_dir}

games="$binary_dir/wineprefix/drive_c/Games"
cleanup() { rm -rf "$games/Tarnhold II" "$games/th2.log"; }
cleanup
trap cleanup EXIT
output=$(cd "$source_dir" && bash -euo pipefail -c "$lines" 2>&1) || fail "the example failed: $output"
grep -q '^TH2Patch13 [0-9.]*, ' <<<"$output" || fail "the example's log has no first line naming the program: $output"
grep -q '^Done: ' <<<"$output" || fail "the example's log shows no finished install: $output"
[ -f "$games/Tarnhold II/addon/TH2_v13 DoreduDari1.txt" ] || fail "the example installed nothing"
echo "the README's unattended example installs"
