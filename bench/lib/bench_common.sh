# Helpers of the benchmark scripts (sourced): best-of bookkeeping, timing, ratios, Wine paths and
# one timed run of kel.lib's ExtractArchive in bench_extract.exe.
declare -A best
keep_best() {  # variant, milliseconds
    if [ -z "${best[$1]:-}" ] || [ "$2" -lt "${best[$1]}" ]; then best[$1]=$2; fi
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

# bench_extract.exe under Wine; records the whole run as `variant` and the time inside
# ExtractArchive as `variant`.inner. A failure (anything but a number) stops the benchmark.
run_extract_exe() {  # variant, bench_extract.exe, archive, output folder, password...
    local variant=$1 exe=$2 archive=$3 output=$4 password=${5:-} start inner
    rm -rf "$output"
    start=$(now_ms)
    inner=$(wine "$exe" "$(winpath "$archive")" "$(winpath "$output")" ${password:+"$password"} |
        tr -d '\r')
    case $inner in
        '' | *[!0-9]*) echo "bench: kel.lib failed on $archive: $inner" >&2; exit 1 ;;
    esac
    keep_best "$variant" $(($(now_ms) - start))
    keep_best "$variant.inner" "$inner"
}
