#!/usr/bin/env bash
# Host extraction benchmark: the archive library's extraction (out/host/host_extract: kel.lib's
# ExtractArchive logic over POSIX files) against `7zz x` on the same archives, in the same run:
# ~100 MiB of mixed files in one solid LZMA2 folder, ~100 MiB of programs behind BCJ2, the mixed
# files AES-256 encrypted, and the mixed files in eleven folders. Each program runs
# KEL_BENCH_RUNS times (default 5), in turns, and its best time counts; peak memory is the
# largest resident set (GNU time's maximum RSS). The library runs with its default decoding
# threads and with none (the calling thread alone); 7zz with its default threads and with -mmt1.
# Prints one line per archive and the ratios of the library's time to 7zz's. Called by
# ./kel bench; needs the host build. The data is made once into build/bench/extract.
set -euo pipefail
KEL_ROOT=${KEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$KEL_ROOT/bench/lib/extract_data.sh"
source "$KEL_ROOT/bench/lib/bench_common.sh"
extractor="$KEL_ROOT/out/host/host_extract"
[ -x "$extractor" ] || { echo "extract host bench: build host first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "extract host bench: needs GNU time (package time)" >&2; exit 1; }
runs=${KEL_BENCH_RUNS:-5}
extract_data_make

out="$extract_work/out_host"
declare -A best_ms best_kb

run_once() {  # variant, command...
    local variant=$1 start end kb
    shift
    rm -rf "$out"
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$extract_work/rss" "$@" >/dev/null
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    kb=$(tail -1 "$extract_work/rss")
    if [ -z "${best_ms[$variant]:-}" ] || [ "$ms" -lt "${best_ms[$variant]}" ]; then
        best_ms[$variant]=$ms
    fi
    if [ -z "${best_kb[$variant]:-}" ] || [ "$kb" -gt "${best_kb[$variant]}" ]; then
        best_kb[$variant]=$kb
    fi
}

same_output() {  # archive, password switch...
    local archive=$1
    shift
    rm -rf "$out" "$out.7zz"
    "$extractor" ${1:+-p "$extract_password"} "$archive" "$out" >/dev/null
    7zz x -y -bso0 -bsp0 ${1:+-p"$extract_password"} -o"$out.7zz" "$archive" >/dev/null
    if ! diff -rq "$out" "$out.7zz" >/dev/null; then
        echo "extract host bench: the library and 7zz extracted $(basename "$archive") differently" >&2
        exit 1
    fi
    rm -rf "$out" "$out.7zz"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

printf 'extract host bench: %-17s %8s %8s %8s %8s %7s %7s %9s %9s\n' archive "kel ms" "kel-t0" \
    "7zz ms" "7zz-mt1" "/7zz" "/mt1" "kel MiB" "7zz MiB"
for name in mixed.7z exe_bcj2.7z mixed_aes.7z mixed_folders.7z; do
    archive="$extract_work/$name"
    secret=()
    [[ $name == *aes* ]] && secret=(yes)
    same_output "$archive" "${secret[@]}"
    best_ms=()
    best_kb=()
    for _ in $(seq 1 "$runs"); do
        run_once kel "$extractor" ${secret:+-p "$extract_password"} "$archive" "$out"
        run_once kel0 "$extractor" -t 0 ${secret:+-p "$extract_password"} "$archive" "$out"
        run_once 7zz 7zz x -y -bso0 -bsp0 ${secret:+-p"$extract_password"} -o"$out" "$archive"
        run_once 7zz1 7zz x -y -bso0 -bsp0 -mmt1 ${secret:+-p"$extract_password"} -o"$out" \
            "$archive"
    done
    rm -rf "$out"
    printf 'extract host bench: %-17s %8d %8d %8d %8d %7s %7s %9s %9s\n' "$name" \
        "${best_ms[kel]}" "${best_ms[kel0]}" "${best_ms[7zz]}" "${best_ms[7zz1]}" \
        "$(ratio "${best_ms[kel]}" "${best_ms[7zz]}")" "$(ratio "${best_ms[kel]}" "${best_ms[7zz1]}")" \
        "$(mib "${best_kb[kel]}")" "$(mib "${best_kb[7zz]}")"
done
echo "extract host bench: kel = host_extract (default threads), kel-t0 = on the calling thread" \
     "alone; /7zz and /mt1 = kel's time over 7zz's (default threads, -mmt1); MiB = peak RSS"

# Peak memory against the archive's size: the same files twice, in twice the folders.
best_kb=()
for name in mixed_folders.7z twice_folders.7z; do
    run_once "$name" "$extractor" "$extract_work/$name" "$out"
done
rm -rf "$out"
echo "extract host bench: peak RSS with default threads: mixed_folders.7z" \
     "$(mib "${best_kb[mixed_folders.7z]}") MiB, twice_folders.7z (twice the data and folders)" \
     "$(mib "${best_kb[twice_folders.7z]}") MiB"
# The allocator keeps some freed memory in the RSS; heaptrack, when installed, counts what the
# extraction holds at its peak: on the calling thread alone it is the folder's dictionary and a
# small constant; with decoding threads, the folders in flight and their decoded blocks.
heap_peak() {  # extractor arguments...
    rm -rf "$out" "$extract_work/heaptrack".*
    heaptrack -o "$extract_work/heaptrack" "$extractor" "$@" "$out" >/dev/null 2>&1
    heaptrack_print -f "$extract_work"/heaptrack.* 2>/dev/null |
        sed -n 's/^peak heap memory consumption: //p'
    rm -rf "$out" "$extract_work/heaptrack".*
}
if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
    for name in mixed.7z exe_bcj2.7z mixed_folders.7z twice_folders.7z; do
        echo "extract host bench: peak heap (heaptrack) $name: calling thread alone" \
             "$(heap_peak -t 0 "$extract_work/$name"), default threads" \
             "$(heap_peak "$extract_work/$name"); first folder's methods" \
             "$(7zz l -slt "$extract_work/$name" | sed -n 's/^Method = //p' | head -1)"
    done
fi
