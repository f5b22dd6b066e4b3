#!/usr/bin/env bash
# The AES key derivation and decryption of the Windows build under Wine (CryptoAPI); run by
# ./kel bench once Wine is up. Its host counterpart is out/host/bench_archive_key.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=out/win32/win32_archive_key_bench.exe
[ -f "$exe" ] || { echo "archive_key_wine: $exe not built" >&2; exit 0; }
wine "$exe" </dev/null 2>/dev/null
