# Source files and archives of the extraction benchmarks, made once into build/bench/extract and
# kept (sourced by bench/*.sh; needs only awk and 7zz). After `extract_data_make`:
#   $extract_work/src        ~100 MiB of mixed files: 64 MiB of text in 32 files, 36 MiB of
#                            incompressible bytes in 9 files
#   $extract_work/exe        ~100 MiB of programs: this machine's /usr/bin binaries and the
#                            mingw-built .exe files of the build, copied as data
#   mixed.7z                 src, solid LZMA2 (7zz's default level): one folder
#   mixed_aes.7z             the same, AES-256 with encrypted names (password in
#                            $extract_password)
#   exe_bcj2.7z              exe, solid LZMA2 behind BCJ2: one folder
#   mixed_folders.7z         src, LZMA2, four files to a solid block: eleven folders
#   twice_folders.7z         two copies of src in the same way: twenty-two folders, to show that
#                            the peak memory does not grow with the archive
# Every archive is made from the same files on every run; the files themselves depend on the
# machine's programs, so compare ratios, not times between machines.
extract_work="${KEL_ROOT:?}/build/bench/extract"
extract_password=bench-secret

extract_data_sources() {
    local src="$extract_work/src" exe="$extract_work/exe"
    if [ ! -f "$src/.done" ]; then
        echo "extract bench: making the mixed source files (once)"
        rm -rf "$src"
        mkdir -p "$src/text" "$src/random"
        # 64 MiB of text in 32 files: numbered lines with varying words.
        for i in $(seq 1 32); do
            awk -v seed="$i" 'BEGIN { srand(seed); split("alpha beta gamma delta setup engine archive folder registry value", w, " ");
                n = 0; while (n < 2097152) { line = sprintf("%08d %s %s %s %d\n", NR++, w[int(rand()*10)+1], w[int(rand()*10)+1], w[int(rand()*10)+1], int(rand()*100000));
                printf "%s", line; n += length(line) } }' >"$src/text/file$i.txt"
        done
        # 36 MiB of incompressible bytes in 9 files.
        for i in $(seq 1 9); do
            LC_ALL=C awk -v seed="$((100 + i))" 'BEGIN { srand(seed); for (n = 0; n < 4194304; n++)
                printf "%c", int(rand() * 256) }' >"$src/random/blob$i.bin"
        done
        touch "$src/.done"
    fi
    if [ ! -f "$exe/.done" ]; then
        echo "extract bench: copying programs for the BCJ2 archive (once)"
        rm -rf "$exe"
        mkdir -p "$exe/bin" "$exe/win"
        local total=0 limit=$((96 * 1048576)) f size
        for f in "$KEL_ROOT"/out/win32/*.exe "$KEL_ROOT"/out/win64/*.exe; do
            [ -f "$f" ] || continue
            cp "$f" "$exe/win/"
            total=$((total + $(stat -c %s "$f")))
        done
        # ELF programs between 100 KiB and 12 MiB, in name order, up to the limit.
        while IFS= read -r f; do
            [ "$total" -lt "$limit" ] || break
            [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
            size=$(stat -c %s "$f")
            cp "$f" "$exe/bin/"
            total=$((total + size))
        done < <(find /usr/bin -maxdepth 1 -type f -size +100k -size -12M | LC_ALL=C sort)
        touch "$exe/.done"
    fi
}

extract_data_archive() {  # name, source folder, 7zz switches...
    local name=$1 dir=$2
    shift 2
    [ -f "$extract_work/$name" ] && return 0
    echo "extract bench: making $name (once)"
    (cd "$dir" && 7zz a -bso0 -bsp0 "$@" "$extract_work/$name.part" . -x'!.done' >/dev/null)
    mv "$extract_work/$name.part" "$extract_work/$name"
}

extract_data_make() {
    mkdir -p "$extract_work"
    extract_data_sources
    extract_data_archive mixed.7z "$extract_work/src" -m0=LZMA2
    extract_data_archive mixed_aes.7z "$extract_work/src" -m0=LZMA2 -mhe=on -p"$extract_password"
    extract_data_archive exe_bcj2.7z "$extract_work/exe" -m0=LZMA2 -mf=BCJ2
    extract_data_archive mixed_folders.7z "$extract_work/src" -m0=LZMA2 -ms=4f
    if [ ! -f "$extract_work/twice_folders.7z" ]; then
        rm -rf "$extract_work/twice"
        mkdir -p "$extract_work/twice"
        cp -al "$extract_work/src" "$extract_work/twice/first"
        cp -al "$extract_work/src" "$extract_work/twice/second"
        extract_data_archive twice_folders.7z "$extract_work/twice" -m0=LZMA2 -ms=4f
        rm -rf "$extract_work/twice"
    fi
}
