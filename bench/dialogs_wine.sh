#!/usr/bin/env bash
# Dialog loading (40 dialogs of 60 controls, beside the same windows made bare) and the CPU time
# of a page's modal wait, in the Windows build under Wine; run by ./kel bench once Wine is up.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=out/win32/win32_dialog_bench.exe
[ -f "$exe" ] || { echo "dialogs_wine: $exe not built" >&2; exit 0; }
wine "$exe" </dev/null 2>/dev/null
