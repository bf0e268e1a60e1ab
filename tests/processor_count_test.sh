#!/usr/bin/env bash
# The default thread counts under a narrowed affinity mask:
# processor_count_test.sh PROGRAM...   (the processor_count program, with
# the command that runs it first, as wine-run PREFIX, for the Windows build)
set -euo pipefail
program=("$@")
fail() { echo "FAIL: $*"; exit 1; }

# The processors this shell may run on, one number a line ("0-3,8" -> 0 1 2 3 8).
allowed() {
  local list part
  list=$(taskset -pc $$ | sed 's/.*: *//')
  IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
mapfile -t cpus < <(allowed)

value() { grep "^$1 " <<<"$output" | cut -d' ' -f2; }
min() { if [ "$1" -lt "$2" ]; then echo "$1"; else echo "$2"; fi; }

# Runs the program on the processors in $1 (a taskset list of $2 of them)
# and checks every count against what the mask fixes.
check() {
  local list=$1 count=$2 expected
  output=$(env -u TH2_THREADS taskset -c "$list" "${program[@]}" | tr -d '\r')
  [ "$(value affinity)" = "$count" ] || fail "on $list: $output"
  # A quota of the control group, where one is set, may allow fewer.
  expected=$count
  if [ "$(value quota)" -gt 0 ]; then expected=$(min "$expected" "$(value quota)"); fi
  [ "$(value usable)" = "$expected" ] || fail "on $list, usable: $output"
  [ "$(value install)" = "$expected" ] || fail "on $list, install threads: $output"
  [ "$(value archiver)" = "$(min "$expected" 8)" ] || fail "on $list, archiver threads: $output"
}

check "${cpus[0]}" 1
if [ "${#cpus[@]}" -ge 2 ]; then
  check "${cpus[0]},${cpus[1]}" 2
else
  echo "one processor only: the two-processor mask is not checked"
fi

# The environment's count still wins over the mask.
output=$(TH2_THREADS=3 taskset -c "${cpus[0]}" "${program[@]}" | tr -d '\r')
[ "$(value install)" = 3 ] || fail "TH2_THREADS=3 on one processor: $output"
echo "ok"
