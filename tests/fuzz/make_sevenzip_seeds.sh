#!/usr/bin/env bash
# Makes the seeds of the 7z fuzz target with 7zz: small archives in every method and layout the
# reader decodes (Copy, LZMA, LZMA2, Delta, BCJ, BCJ2 in both of its folder layouts), solid and
# not, packed and plain headers, with empty files, empty folders and nested folders, so that the
# fuzzer starts from every decoder and header structure instead of having to find them.
# Usage: make_sevenzip_seeds.sh OUTPUT_DIR
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
code="$work/code"
mkdir -p "$tree/docs/deep" "$tree/emptydir" "$code" "$out"
for i in 1 2 3 4 5 6 7 8; do echo "line $i of a small text, the quick brown fox"; done >"$tree/a.txt"
printf 'second\r\nfile\r\n' >"$tree/docs/b.txt"
echo "deep" >"$tree/docs/deep/c.txt"
: >"$tree/empty.txt"
# A few KiB of real machine code from the middle of a program, for the branch converters.
dd if="$(command -v bash)" of="$code/code.bin" bs=1000 skip=65 count=6 status=none
cp "$tree/a.txt" "$code/a.txt"
find "$work" -exec env TZ=UTC touch -t 202103040506.07 {} +

seed() {  # name, source dir, 7zz switches...
    local name=seed_$1 dir=$2
    shift 2
    rm -f "$out/$name"
    (cd "$dir" && 7zz a -bso0 -bsp0 "$@" "$out/$name" . >/dev/null)
}
seed copy.7z "$tree" -mx0 -mhc=off
seed copy_nonsolid.7z "$tree" -mx0 -ms=off
seed lzma.7z "$tree" -m0=LZMA:d=64k -mhc=off
seed lzma_nonsolid.7z "$tree" -m0=LZMA:d=64k -ms=off
seed lzma2.7z "$tree" -m0=LZMA2:d=64k
seed lzma2_plain.7z "$tree" -m0=LZMA2:d=64k -mhc=off
seed delta.7z "$tree" -m0=Delta:2 -m1=LZMA2:d=64k -mhc=off
seed bcj.7z "$code" -m0=BCJ -m1=LZMA:d=64k -mhc=off
seed bcj2_lzma.7z "$code" -m0=BCJ2 -m1=LZMA:d=64k -mhc=off
seed bcj2_ultra.7z "$code" -mx=9 -mf=BCJ2
seed bcj2_ultra_plain.7z "$code" -mx=9 -mf=BCJ2 -mhc=off
seed bcj2_stored.7z "$code" -m0=BCJ2 -m1=Copy -mhc=off
seed delta_bcj_lzma.7z "$code" -m0=Delta:4 -m1=BCJ -m2=LZMA:d=64k
# Nothing but an empty file and a folder: a header without streams.
mkdir -p "$work/empties/folder"
: >"$work/empties/none.txt"
seed empties.7z "$work/empties" -mhc=off
