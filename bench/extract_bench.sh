#!/usr/bin/env bash
# Extraction benchmark under Wine: kel.lib's ExtractArchive (in bench_extract.exe, a plain 32-bit
# Windows program) against `7zz x` on the same archives as bench/extract_host_bench.sh, in the
# same run: ~100 MiB of mixed files in one LZMA2 folder, ~100 MiB of programs behind BCJ2, the
# mixed files AES-256 encrypted (the key derivation and the decryption over CryptoAPI), and the
# mixed files in eleven folders. Each program runs KEL_BENCH_RUNS times (default 5), in turns; the
# best time counts. kel.lib's time includes the Wine process (its time inside ExtractArchive is
# shown too); 7zz is the native Linux program, with its default threads and with -mmt1. Called by
# ./kel bench; needs the win32 build. The data is made once into build/bench/extract.
set -euo pipefail
KEL_ROOT=${KEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$KEL_ROOT/bench/lib/extract_data.sh"
source "$KEL_ROOT/bench/lib/bench_common.sh"
bench_exe="$KEL_ROOT/out/win32/bench_extract.exe"
library="$KEL_ROOT/out/win32/kel.lib"
[ -f "$bench_exe" ] && [ -f "$library" ] || { echo "extract bench: build win32 first" >&2; exit 1; }
runs=${KEL_BENCH_RUNS:-5}

if [ -z "${WINEPREFIX:-}" ]; then
    source "$KEL_ROOT/scripts/wine-env.sh"
    kel_wine_start
    trap kel_wine_stop EXIT
fi
extract_data_make

run_kel() {  # archive, password...
    run_extract_exe kel "$bench_exe" "$1" "$extract_work/out_kel" "${2:-}"
}
run_7zz() {  # variant, archive, switches...
    local variant=$1 archive=$2 start
    shift 2
    rm -rf "$extract_work/out_7zz"
    start=$(now_ms)
    7zz x -y -bso0 -bsp0 "$@" -o"$extract_work/out_7zz" "$archive" >/dev/null
    keep_best "$variant" $(($(now_ms) - start))
}

printf 'extract bench: %-17s %8s %8s %8s %8s %7s %7s\n' archive "kel.lib" "inside" "7zz ms" \
    "7zz-mt1" "/7zz" "/mt1"
for name in mixed.7z exe_bcj2.7z mixed_aes.7z mixed_folders.7z; do
    archive="$extract_work/$name"
    password=""
    [[ $name == *aes* ]] && password=$extract_password
    best=()
    for _ in $(seq 1 "$runs"); do
        run_kel "$archive" $password
        run_7zz 7zz "$archive" ${password:+-p"$password"}
        run_7zz 7zz1 "$archive" -mmt1 ${password:+-p"$password"}
    done
    if ! diff -rq "$extract_work/out_kel" "$extract_work/out_7zz" >/dev/null; then
        echo "extract bench: kel.lib and 7zz extracted $name differently" >&2
        exit 1
    fi
    rm -rf "$extract_work/out_kel" "$extract_work/out_7zz"
    printf 'extract bench: %-17s %8d %8d %8d %8d %7s %7s\n' "$name" "${best[kel]}" \
        "${best[kel.inner]}" "${best[7zz]}" "${best[7zz1]}" "$(ratio "${best[kel]}" "${best[7zz]}")" \
        "$(ratio "${best[kel]}" "${best[7zz1]}")"
done
echo "extract bench: kel.lib = bench_extract.exe under Wine (inside: the ExtractArchive call);" \
     "/7zz and /mt1 = kel.lib's time over 7zz's (default threads, -mmt1); kel.lib size" \
     "$(stat -c %s "$library") bytes"
