#!/usr/bin/env bash
# The release from two checkouts in different folders, built at different
# times: the same bytes, signed or not, and a package that installs.
#   release_test.sh SOURCE_DIR TOOLS_DIR TESTED_EXE OBJCOPY OBJDUMP WORK
# Both builds take the host tools of TOOLS_DIR. WORK keeps, for
# release_install_test.sh, unsigned.exe and signed.exe: the release before
# and after signing.
set -euo pipefail
src=$1 tools=$2 tested=$3 objcopy=$4 objdump=$5 work=$6

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
one=$work/one/src
two=$work/second/checkout/at/a/longer/path/src
# The files git would check out, as they are now (uncommitted edits included).
checkout() {
  mkdir -p "$1"
  if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      tar -C "$src" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$1" -xf -
  else
    tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
}
checkout "$one"
checkout "$two"
SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || stat -c %Y "$src/CMakeLists.txt")
export SOURCE_DATE_EPOCH

# release CHECKOUT ARGS...: scripts/release there, its output in WORK.
release() {
  local dir=$1
  shift
  (cd "$dir" && ./scripts/release --tools "$tools" "$@") >"$work/release.log" 2>&1 ||
    fail "scripts/release $* in $dir: $(tail -n 30 "$work/release.log")"
}
dist_one=$one/build/release/dist
dist_two=$two/build/release/dist

# ---- unsigned --------------------------------------------------------------
# Built one after the other: a time that reached the bytes would differ.
release "$one"
release "$two"
cmp "$dist_one/TH2Patch13.exe" "$dist_two/TH2Patch13.exe" ||
  fail "the two checkouts built different exes"
for dist in "$dist_one" "$dist_two"; do
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match $dist"
done
exe=$dist_one/TH2Patch13.exe
# The shipped exe of the first checkout (signed below).
cp "$exe" "$work/unsigned.exe"

# Stripped, and stamped with the source's time rather than the link's.
sections=$("$objdump" -h "$exe")
if grep -q '\.debug' <<<"$sections"; then fail "the release exe has debug sections"; fi
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
read -r stamp symbols count < <(od -An -tu4 -j$((pe + 8)) -N12 "$exe")
[ "$stamp" = "$SOURCE_DATE_EPOCH" ] || fail "PE time stamp $stamp, not SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH"
[ "$symbols" = 0 ] && [ "$count" = 0 ] || fail "the release exe keeps a symbol table ($count symbols)"
# What it loads is what the Windows tests ran: the same code and resources.
"$objcopy" -O binary "$exe" "$work/release.image"
"$objcopy" -O binary "$tested" "$work/tested.image"
cmp -s "$work/release.image" "$work/tested.image" || fail "the release exe loads other bytes than the tested $tested"

# ---- signed ------------------------------------------------------------------
# A throwaway self-signed code-signing certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throwaway release test signer" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
release "$one" --sign "$work/cert.pem" "$work/key.pem" --deb
release "$two" --sign "$work/cert.pem" "$work/key.pem"
for file in TH2Patch13.exe TH2Patch13.exe.sig; do
  cmp "$dist_one/$file" "$dist_two/$file" || fail "the two checkouts signed to a different $file"
done
osslsigncode verify -CAfile "$work/cert.pem" -in "$exe" >"$work/verify.log" 2>&1 ||
  fail "the signed exe does not verify: $(cat "$work/verify.log")"
(cd "$dist_one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the signed release"
# The published signature, attached to anyone's own unsigned build, gives the
# published exe; on other bytes it is refused.
osslsigncode attach-signature -sigin "$dist_one/TH2Patch13.exe.sig" -CAfile "$work/cert.pem" \
  -in "$two/build/release/windows/bin/TH2Patch13.exe" -out "$work/attached.exe" >/dev/null 2>&1 ||
  fail "the detached signature does not attach to the second checkout's unsigned exe"
cmp "$work/attached.exe" "$exe" || fail "the signature attached to an unsigned build is not the signed release"
cp "$two/build/release/windows/bin/TH2Patch13.exe" "$work/altered.exe"
byte=$(od -An -tu1 -j4096 -N1 "$work/altered.exe" | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 255)))" | dd of="$work/altered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode attach-signature -sigin "$dist_one/TH2Patch13.exe.sig" -CAfile "$work/cert.pem" \
  -in "$work/altered.exe" -out "$work/altered-signed.exe" >/dev/null 2>&1; then
  fail "the detached signature attached to an altered exe"
fi
cp "$exe" "$work/signed.exe"

# ---- the package ---------------------------------------------------------------
debs=("$dist_one"/*.deb)
[ -f "${debs[0]}" ] || fail "no package in $dist_one"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends" && grep -q 'libstdc++6' <<<"$depends" || fail "Depends lacks the C and C++ libraries: $depends"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has none of the libraries it depends on: the host's serve.
dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg -i: $(cat "$work/dpkg.log")"
for program in th2patch13 acepack pakls; do
  version=$("$root/usr/bin/$program" --version) || fail "the packaged $program --version exited $?"
  [ "$version" = "$program 1.3" ] || fail "the packaged $program --version said '$version'"
  [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program in the package"
done
listed=$(dpkg --root="$root" -L th2patch13)
grep -qx /usr/bin/th2patch13 <<<"$listed" || fail "dpkg does not list the installed th2patch13: $listed"
echo "release: the same bytes from two checkouts, signed and unsigned; the package installs"
