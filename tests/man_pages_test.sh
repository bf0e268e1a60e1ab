#!/usr/bin/env bash
# The manual pages against their programs: each page formats without a
# warning and documents exactly the long options its program's --help names.
#   man_pages_test.sh BIN_DIR PAGE_DIR
set -euo pipefail
bin=$1 pages=$2

fail() { echo "FAIL: $*"; exit 1; }
long_options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

for program in th2patch13 acepack pakls; do
  page=$pages/$program.1
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  help=$("$bin/$program" --help | long_options)
  documented=$(sed 's/\\-/-/g' "$page" | long_options)
  [ "$help" = "$documented" ] ||
    fail "$program: --help and its page name other options:"$'\n'"$(diff <(echo "$help") <(echo "$documented"))"
done
echo "manual pages: they format cleanly and name every option of --help"
