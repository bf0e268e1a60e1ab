#!/usr/bin/env bash
# Runs a Windows program with the Wine prefix's screen set to DPI dots per
# inch, then puts the setting back:  at_dpi.sh WINE_RUN PREFIX DPI PROGRAM [ARGS...]
# Programs read the setting when they start, so only those started meanwhile
# see it; the callers hold the lock the window tests share.
set -euo pipefail
wine_run=$1 prefix=$2 dpi=$3
shift 3
key='HKCU\Control Panel\Desktop'
restore() { "$wine_run" "$prefix" reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true; }
trap restore EXIT
"$wine_run" "$prefix" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$wine_run" "$prefix" "$@"
