#!/usr/bin/env bash
# The payload build step refuses a damaged -DTH2_PAYLOAD with the archive's
# fault, and one holding names Windows cannot hold with the entry and why:
# payload_check_test.sh CMAKE SOURCE_DIR BIN_DIR
set -euo pipefail
cmake=$1 src=$2 bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/tree/data"
for i in $(seq 1 200); do echo "line $i of the payload's text file"; done >"$work/tree/data/text.txt"
head -c 5000 "$bin/acepack" >"$work/tree/tool.bin"
"$bin/acepack" create "$work/good.ace" "$work/tree" >/dev/null
size=$(stat -c %s "$work/good.ace")
head -c $((size - 10)) "$work/good.ace" >"$work/cut.ace"
cp "$work/good.ace" "$work/flipped.ace"
# A byte in the last entry's packed data.
printf '\x55' | dd of="$work/flipped.ace" bs=1 seek=$((size - 100)) conv=notrunc status=none
# An 11-byte header of no file (type 2) with a matching CRC, whose packed size
# 2^32 - 11 would take the walk back onto itself.
cp "$work/good.ace" "$work/looping.ace"
printf '\x8a\x22\x07\x00\x02\x01\x00\xf5\xff\xff\xff' >>"$work/looping.ace"

# Configures the build with this payload (the tools come ready-made) and
# builds only the step that takes it in.
build() {
  rm -rf "$work/build"
  "$cmake" -S "$src" -B "$work/build" -DTH2_PAYLOAD="$1" -DTH2_NATIVE_TOOLS_DIR="$bin" -DTH2_BENCH=OFF \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >"$work/configure.log" 2>&1 || fail "configure: $(cat "$work/configure.log")"
  # A check that never ends fails here, not at the test's own time limit.
  timeout 120 "$cmake" --build "$work/build" --target th2_payload_files >"$work/build.log" 2>&1
}

build "$work/good.ace" || fail "an intact payload stopped the build: $(cat "$work/build.log")"
cmp -s "$work/good.ace" "$work/build/payload/payload.ace" || fail "the embedded payload differs from the given one"

for damaged in cut looping flipped; do
  if build "$work/$damaged.ace"; then fail "the $damaged payload was embedded"; fi
  grep -q "acepack: $work/$damaged.ace: " "$work/build.log" || fail "no fault named for the $damaged payload: $(cat "$work/build.log")"
  [ ! -e "$work/build/payload/payload.ace" ] || fail "the $damaged payload reached the build"
done
# The damaged entry is named too (the flipped payload was the last one built).
grep -q "acepack: tool.bin: " "$work/build.log" || fail "the damaged entry is not named: $(cat "$work/build.log")"

# Names that only another archiver (or --any-names) would have let in.
for name in aux.txt 'data/what?.txt' 'data/notes.' data/TEXT.TXT; do
  rm -rf "$work/odd"
  cp -r "$work/tree" "$work/odd"
  mkdir -p "$(dirname "$work/odd/$name")"
  echo "a file Windows cannot hold as it is named" >"$work/odd/$name"
  "$bin/acepack" create --any-names "$work/odd.ace" "$work/odd" >/dev/null
  if build "$work/odd.ace"; then fail "a payload with $name was embedded"; fi
  entry=${name//\//\\}
  [ "$name" = data/TEXT.TXT ] && entry='data\text.txt' # the later of the twins in byte order
  grep -qF "acepack: $entry: its name" "$work/build.log" || fail "$name is not named: $(cat "$work/build.log")"
  [ ! -e "$work/build/payload/payload.ace" ] || fail "the payload with $name reached the build"
done
echo "payload check: ok"
