#!/usr/bin/env bash
# The setup engine's payload unpack under Wine: a setup packed by kelpack whose payload folder
# holds the ~100 MiB of mixed files of the extraction benchmarks, run silently under Wine with a
# trace log. Its script's first statement writes a marker file; the time from the start to the
# marker is the engine's start-up with the payload unpack, and the same setup with a one-file
# payload gives the start-up without it. Beside them, `7zz x` of the same .res into the same
# file system (its default threads and -mmt1), and kel.lib's ExtractArchive of it in a plain
# Windows program (bench_extract.exe, whose process keeps all processors: the engine restricts
# itself to the first one at start-up). Each runs KEL_BENCH_RUNS times (default 5), in turns; the
# best time counts. Called by ./kel bench; needs the host and win32 builds. The payload archive is
# packed once into build/bench/payload; every run packs the current engine and kel.lib around it.
set -euo pipefail
KEL_ROOT=${KEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$KEL_ROOT/bench/lib/extract_data.sh"
source "$KEL_ROOT/bench/lib/bench_common.sh"
kelpack="$KEL_ROOT/out/host/kelpack"
launcher="$KEL_ROOT/out/win32/kel_launch.exe"
extractor="$KEL_ROOT/out/win32/bench_extract.exe"
for needed in "$kelpack" "$launcher" "$extractor" "$KEL_ROOT/out/win32/kelstub.exe" \
    "$KEL_ROOT/out/win32/kel.lib"; do
    [ -f "$needed" ] || { echo "payload bench: $needed is not built" >&2; exit 1; }
done
runs=${KEL_BENCH_RUNS:-5}
work="$KEL_ROOT/build/bench/payload"

if [ -z "${WINEPREFIX:-}" ]; then
    source "$KEL_ROOT/scripts/wine-env.sh"
    kel_wine_start
    trap kel_wine_stop EXIT
fi

mkdir -p "$work/tiny" "$work/temp"
extract_data_sources
cat >"$work/bench.kel" <<'EOF'
# The payload benchmark's setup: its first statement marks the moment the script starts.
@title Kel Payload Bench
@version 1.0.0
@publisher Kel Bench

Write to Text File
  | $OUTDIR$\started.txt
  | started
  | FALSE
  |
EOF
echo "a file" >"$work/tiny/readme.txt"
[ -f "$work/bench.msi" ] ||
    (cd "$KEL_ROOT/tests/fixtures/msi" && wixl -o "$work/bench.msi" minimal.wxs)

pack() {  # payload folder, output folder
    rm -rf "$2"
    "$kelpack" --script "$work/bench.kel" --payload "$1" --msi "$work/bench.msi" --name setup \
        -o "$2" >/dev/null
}
if [ ! -f "$work/payload.res" ]; then
    echo "payload bench: packing the 100 MiB payload (once)"
    pack "$extract_work/src" "$work/packing"
    mv "$work/packing/setup.res" "$work/payload.res"
    rm -rf "$work/packing"
fi
pack "$work/tiny" "$work/small"
pack "$work/tiny" "$work/big"
cp "$work/payload.res" "$work/big/setup.res"

run_setup() {  # variant, setup folder
    local marker="$work/started.txt" start first status=0
    rm -f "$marker" "$work/trace.log"
    rm -rf "$work/temp"/*
    start=$(now_ms)
    wine "$launcher" "$(winpath "$work/temp")" "$(winpath "$work/boxes.txt")" \
        "$(winpath "$2/setup.exe")" /S "/l=$(winpath "$work/trace.log")" \
        "OUTDIR=$(winpath "$work")" </dev/null >/dev/null 2>&1 &
    local pid=$!
    while [ ! -f "$marker" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
    first=$(now_ms)
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ] || [ ! -f "$marker" ]; then
        echo "payload bench: the setup in $2 failed (exit code $status)" >&2
        iconv -f UTF-16LE -t UTF-8 "$work/trace.log" 2>/dev/null | tr -d '\r' >&2 || true
        exit 1
    fi
    keep_best "$1.first" $((first - start))
    keep_best "$1.total" $(($(now_ms) - start))
}

run_7zz() {  # variant, 7zz switches...
    local variant=$1 start
    shift
    rm -rf "$work/out_7zz"
    start=$(now_ms)
    7zz x -y -bso0 -bsp0 "$@" -o"$work/out_7zz" "$work/payload.res" >/dev/null
    keep_best "$variant" $(($(now_ms) - start))
}

run_library() {
    run_extract_exe library "$extractor" "$work/payload.res" "$work/out_kel"
}

for _ in $(seq 1 "$runs"); do
    run_setup big "$work/big"
    run_setup small "$work/small"
    run_7zz 7zz
    run_7zz 7zz1 -mmt1
    run_library
done
if ! diff -rq "$work/out_kel" "$work/out_7zz" >/dev/null; then
    echo "payload bench: kel.lib and 7zz extracted the payload differently" >&2
    exit 1
fi
rm -rf "$work/out_kel" "$work/out_7zz" "$work/temp"/*

unpack=$((best[big.first] - best[small.first]))
echo "payload bench: payload $(du -sm "$extract_work/src" | cut -f1) MiB unpacked," \
     "$(($(stat -c %s "$work/payload.res") / 1048576)) MiB packed"
echo "payload bench: setup start to first statement ${best[big.first]} ms (one-file payload" \
     "${best[small.first]} ms): payload unpack ${unpack} ms; whole run ${best[big.total]} ms"
echo "payload bench: 7zz x ${best[7zz]} ms (default threads), ${best[7zz1]} ms (-mmt1);" \
     "kel.lib in bench_extract.exe ${best[library.inner]} ms in ExtractArchive," \
     "${best[library]} ms with the Wine process"
echo "payload bench: engine unpack / 7zz = $(ratio "$unpack" "${best[7zz]}") (default threads)," \
     "$(ratio "$unpack" "${best[7zz1]}") (-mmt1); kel.lib / 7zz = $(ratio "${best[library]}" \
     "${best[7zz]}"), $(ratio "${best[library]}" "${best[7zz1]}")"
