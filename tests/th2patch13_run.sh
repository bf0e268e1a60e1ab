# Sourced by the front end's tests: run ARGS... runs "$bin/th2patch13" with
# no input and sets out, err and status (files kept in "$work").
run() {
  set +e
  "$bin/th2patch13" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# A scratch folder in "$work" (removed at exit) with an empty Wine registry
# of its own for the program, and the usual failure word.
scratch_with_registry() {
  work=$(mktemp -d)
  trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
  export WINEPREFIX=$work/prefix HOME=$work
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  mkdir -p "$WINEPREFIX"
  printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$WINEPREFIX/system.reg"
  fail() { echo "FAIL: $*"; exit 1; }
}
