#!/usr/bin/env bash
# Builds what the comparisons need (Release) and prints one markdown table of
# ours / reference ratios, median and range over interleaved pairs, every
# transfer checked byte for byte. See bench/README.md for the rows and the
# environment variables (OVU_BENCH_QUICK=1 for a run of a few minutes).
#   bench/run-all.sh [build-dir]      (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
targets=(OvuAssistant ymodem_tool mavlog_tool crypt_tool drc_tool http_tool bare_window first_map)
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
# The build's own output would mix with the table: it goes to stderr.
OVU_BUILD_DIR="$build" OVU_BUILD_TYPE=Release scripts/build.sh "${args[@]}" -DOVU_BUILD_BENCHMARKS=ON >&2
exec python3 bench/run_all.py "$build"
