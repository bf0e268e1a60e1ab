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
