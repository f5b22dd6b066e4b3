#!/usr/bin/env bash
# A whole silent setup that installs and removes a product through "Apply Changes", beside
# `msiexec /i … /qn` and `/x … /qn` of the same package in the same Wine prefix, and beside a
# silent NSIS installer (makensis) of the same files. The package holds KEL_BENCH_FILES files
# (default 2000) in 100 folders, about 100 MiB (KEL_BENCH_FILE_KIB each, default 50), every
# component guarded by the definition's enable property as the authoring tool builds them. Each
# side runs KEL_BENCH_RUNS times (default 3), in turns; the best time counts. Reports times and
# ratios, never a pass or fail. Needs the host and win32 builds; the data and the packages are
# made once into build/bench/apply for a given size.
set -euo pipefail
KEL_ROOT=${KEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$KEL_ROOT/bench/lib/bench_common.sh"
kelpack="$KEL_ROOT/out/host/kelpack"
launcher="$KEL_ROOT/out/win32/kel_launch.exe"
for needed in "$kelpack" "$launcher" "$KEL_ROOT/out/win32/kelstub.exe" "$KEL_ROOT/out/win32/kel.lib"; do
    [ -f "$needed" ] || { echo "apply bench: $needed is not built" >&2; exit 0; }
done
files=${KEL_BENCH_FILES:-2000}
kib=${KEL_BENCH_FILE_KIB:-50}
runs=${KEL_BENCH_RUNS:-3}
folders=100
work="$KEL_ROOT/build/bench/apply/${files}x${kib}"
product="{5B8E1D20-6F4C-4D9B-8A72-3C1E8F4B2D01}"

if [ -z "${WINEPREFIX:-}" ]; then
    source "$KEL_ROOT/scripts/wine-env.sh"
    kel_wine_start
    trap kel_wine_stop EXIT
fi
target="$WINEPREFIX/drive_c/Program Files (x86)/KelApplyBench"

if [ ! -f "$work/.done" ]; then
    echo "apply bench: making $files files of $kib KiB and the packages (once)"
    rm -rf "$work/setup" "$work/bench.msi" "$work/nsis-setup.exe"
    mkdir -p "$work/src" "$work/temp"
    {
        echo '<?xml version="1.0" encoding="utf-8"?>'
        echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
        echo "<Product Id=\"$product\" Name=\"Kel Apply Bench\" Language=\"1033\" Version=\"1.0.0\""
        echo '  Manufacturer="Kel Bench" UpgradeCode="{5B8E1D20-6F4C-4D9B-8A72-3C1E8F4B2D02}">'
        echo '<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>'
        echo '<Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>'
        echo '<Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="ProgramFilesFolder">'
        echo '<Directory Id="INSTALLDIR" Name="KelApplyBench">'
        for ((d = 0; d < folders; d++)); do
            mkdir -p "$work/src/f$d"
            printf '<Directory Id="D%d" Name="f%d"><Component Id="C%d" Guid="{5B8E1D20-6F4C-4D9B-8A72-%012d}">\n' \
                "$d" "$d" "$d" "$d"
            for ((i = d; i < files; i += folders)); do
                [ -f "$work/src/f$d/file$i.bin" ] ||
                    head -c $((kib * 1024)) /dev/urandom >"$work/src/f$d/file$i.bin"
                printf '<File Id="F%d" Name="file%d.bin" Source="src/f%d/file%d.bin"/>\n' "$i" "$i" "$d" "$i"
            done
            echo '</Component></Directory>'
        done
        echo '</Directory></Directory></Directory><Feature Id="Main" Level="1">'
        for ((d = 0; d < folders; d++)); do echo "<ComponentRef Id=\"C$d\"/>"; done
        echo '</Feature></Product></Wix>'
    } >"$work/bench.wxs"
    (cd "$work" && wixl -o bench.msi bench.wxs)
    msibuild "$work/bench.msi" -q "UPDATE \`Component\` SET \`Condition\` = 'A00000001 = \"TRUE\"'"
    # The files go below a system folder: the installer under Wine places what lies directly
    # below TARGETDIR, at a removal, below the install location that the install registered.
    cat >"$work/setup.kel" <<KEL
# The apply benchmark's setup: install or remove, by the variable MODE.
@title Kel Apply Bench
@version 1.0.0
@publisher Kel Bench
@product-code $product

Set Variable
  | MODE
  | INSTALL
Set Variable
  | RESULT
  | 
Install Files [header=00000001]
  | *.*
  | files
  | \$TARGETDIR\$
If
  | MODE
  | 0
  | REMOVE
  | FALSE
Apply Changes
  | 
  | RESULT
  | FALSE
  | TRUE
Else
Apply Changes
  | 
  | RESULT
  | TRUE
  | FALSE
End
Write to Text File
  | \$OUTDIR\$\\result.txt
  | \$RESULT\$ \$LASTERROR\$
  | FALSE
  | 
KEL
    mkdir -p "$work/tiny"
    echo "a file" >"$work/tiny/readme.txt"
    "$kelpack" --script "$work/setup.kel" --payload "$work/tiny" --msi "$work/bench.msi" \
        --name setup -o "$work/setup" >/dev/null
    if command -v makensis >/dev/null; then
        {
            echo 'Name "Kel Apply Bench"'
            echo 'OutFile "nsis-setup.exe"'
            echo 'InstallDir "$PROGRAMFILES\KelApplyBench"'
            echo 'RequestExecutionLevel admin'
            echo 'SetCompressor /SOLID lzma'
            echo 'Section'
            for ((d = 0; d < folders; d++)); do
                echo "SetOutPath \"\$INSTDIR\\f$d\""
                echo "File src/f$d/*.bin"
            done
            echo 'SectionEnd'
        } >"$work/nsis.nsi"
        (cd "$work" && makensis -V1 nsis.nsi)
    fi
    touch "$work/.done"
fi

run_setup() {  # variant, MODE
    local start
    rm -f "$work/result.txt"
    rm -rf "$work/temp"/*
    start=$(now_ms)
    wine "$launcher" "$(winpath "$work/temp")" "$(winpath "$work/boxes.txt")" \
        "$(winpath "$work/setup/setup.exe")" /S "MODE=$2" "OUTDIR=$(winpath "$work")" \
        </dev/null >/dev/null 2>&1 || true
    keep_best "$1" $(($(now_ms) - start))
    if ! grep -q '^COMPLETE' "$work/result.txt" 2>/dev/null; then
        echo "apply bench: the setup's $2 did not complete: $(cat "$work/result.txt" 2>/dev/null)" >&2
        exit 1
    fi
}
run_msiexec() {  # variant, switch
    local start
    start=$(now_ms)
    wine msiexec "$2" "$(winpath "$work/bench.msi")" /qn A00000001=TRUE </dev/null >/dev/null 2>&1
    keep_best "$1" $(($(now_ms) - start))
}
run_nsis() {
    local start
    start=$(now_ms)
    wine "$work/nsis-setup.exe" /S </dev/null >/dev/null 2>&1
    keep_best nsis $(($(now_ms) - start))
    expect_files "$files" "the NSIS installer"
    rm -rf "$target"
}

expect_files() {  # count, who
    local found
    found=$(find "$target" -name '*.bin' 2>/dev/null | wc -l)
    [ "$found" -eq "$1" ] || { echo "apply bench: $2 left $found files, not $1" >&2; exit 1; }
}

for _ in $(seq 1 "$runs"); do
    run_setup install INSTALL
    expect_files "$files" "the setup's install"
    run_setup remove REMOVE
    expect_files 0 "the setup's removal"
    run_msiexec msiexec_i /i
    expect_files "$files" "msiexec /i"
    run_msiexec msiexec_x /x
    expect_files 0 "msiexec /x"
    if [ -f "$work/nsis-setup.exe" ]; then
        run_nsis
    fi
done
rm -rf "$target"
echo "apply bench: $files files, $(du -sm "$work/src" | cut -f1) MiB in $folders folders"
echo "apply bench: setup install ${best[install]} ms, msiexec /i ${best[msiexec_i]} ms:" \
     "ratio $(ratio "${best[install]}" "${best[msiexec_i]}")"
echo "apply bench: setup remove ${best[remove]} ms, msiexec /x ${best[msiexec_x]} ms:" \
     "ratio $(ratio "${best[remove]}" "${best[msiexec_x]}")"
if [ -n "${best[nsis]:-}" ]; then
    echo "apply bench: NSIS silent install ${best[nsis]} ms; setup install / NSIS =" \
         "$(ratio "${best[install]}" "${best[nsis]}")"
fi
