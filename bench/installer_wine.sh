#!/usr/bin/env bash
# Writing 8,000 recorded properties into a real installer database: the engine's msi.dll adapter
# under Wine, beside msibuild importing the same 8,000 Property rows on the host. Run by
# ./kel bench once Wine is up; reports times, never a pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=out/win32/win32_installer_bench.exe
database=build/win32/fixtures/editable.msi
[ -f "$exe" ] && [ -f "$database" ] || { echo "installer_wine: $exe or $database not built" >&2; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$database" "$work/engine.msi"
cp "$database" "$work/msibuild.msi"
wine "$exe" "$(winepath -w "$work/engine.msi")" </dev/null 2>/dev/null
{
    printf 'Property\tValue\ns72\tl0\nProperty\tProperty\n'
    for ((i = 0; i < 4000; i++)); do
        printf -v header '%08X' "$i"
        printf 'A%s\tTRUE\nP%s_1\tC:\\Program Files\\Kel\\part %d\n' "$header" "$header" "$i"
    done
} >"$work/Property.idt"
start=$(date +%s%N)
msibuild "$work/msibuild.msi" -i "$work/Property.idt"
end=$(date +%s%N)
echo "msibuild importing the same 8000 Property rows: $(((end - start) / 1000000)) ms"
