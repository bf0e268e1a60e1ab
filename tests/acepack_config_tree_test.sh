#!/usr/bin/env bash
# acepack on many small, similar files (scripts/make-config-tree): the
# archive unpacks to the same tree. The tree's second job reaches more than twice the window
# back, where the match finder once linked through slots newer positions
# had taken and made matches that did not match.
# acepack_config_tree_test.sh BIN_DIR SCRIPTS_DIR
set -euo pipefail
bin=$(realpath "$1")
scripts=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

"$scripts/make-config-tree" "$work/tree"
"$bin/acepack" create "$work/tree.ace" "$work/tree" || fail "acepack create failed"
"$bin/acepack" test "$work/tree.ace" >/dev/null || fail "acepack test found damaged entries"
"$bin/acepack" extract "$work/tree.ace" "$work/back" >/dev/null || fail "acepack extract failed"
diff -r "$work/tree" "$work/back" >/dev/null || fail "the extracted tree differs"

echo ok
