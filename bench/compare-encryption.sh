#!/usr/bin/env bash
# Encrypts and decrypts one random file (64 MiB unless OVU_BENCH_MIB says
# otherwise) with our file encryption, through Google Benchmark, and with
# `openssl enc` using the same cipher, key derivation and salt, then prints
# both rates in MiB/s. Build first (scripts/build.sh; needs libbenchmark-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${OVU_BUILD_DIR:-build}"
bench="$BUILD_DIR/bench/bench_file_encryption"
if [ ! -x "$bench" ]; then
  echo "compare-encryption: $bench not found; run scripts/build.sh first" >&2
  exit 1
fi
openssl=$(command -v openssl) || { echo "compare-encryption: openssl not found" >&2; exit 1; }

mib="${OVU_BENCH_MIB:-64}"
runs="${OVU_BENCH_RUNS:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/plain.bin"
salt_hex=$(printf '%s' tpo86429 | od -An -tx1 | tr -d ' \n')
# The pass phrase reaches openssl through its environment, not its command line.
export OVU_BENCH_PASS=480713

echo "== ours: EncryptFile / DecryptFile on $mib MiB"
OVU_BENCH_FILE="$work/plain.bin" "$bench" --benchmark_filter='BM_(En|De)cryptFile' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true

# Best of $runs wall-clock runs, as MiB/s.
time_openssl() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$openssl" enc "$@" -aes-256-cbc -md sha256 -S "$salt_hex" -pass env:OVU_BENCH_PASS </dev/null 2>/dev/null
    end=$(date +%s%N)
    local ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  awk -v ns="$best" -v mib="$mib" 'BEGIN { printf "%8.1f ms  %8.1f MiB/s\n", ns / 1e6, mib / (ns / 1e9) }'
}

echo "== openssl enc on the same file (best of $runs)"
printf 'encrypt '; time_openssl -in "$work/plain.bin" -out "$work/cipher.bin"
printf 'decrypt '; time_openssl -d -in "$work/cipher.bin" -out "$work/back.bin"
cmp -s "$work/plain.bin" "$work/back.bin" || { echo "compare-encryption: openssl round trip differs" >&2; exit 1; }
