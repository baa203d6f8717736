#!/usr/bin/env bash
# Runs the YModem upload benchmark and prints our throughput next to lrzsz's
# (sb -k --ymodem into rb --ymodem over the same kind of pty pair).
#   bench/ymodem-vs-lrzsz.sh [build dir]
set -euo pipefail
BUILD_DIR="${1:-$(dirname "$0")/../build}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$BUILD_DIR/bench/bench_ymodem" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ours = runs["BM_YModemUpload_Ours"]["bytes_per_second"]
ref = runs["BM_YModemUpload_Lrzsz"]["bytes_per_second"]
print("4 MiB YModem upload over a pty pair into rb --ymodem")
print("  ours (YModem + MySerial): %8.1f KiB/s" % (ours / 1024))
print("  lrzsz sb -k --ymodem:     %8.1f KiB/s" % (ref / 1024))
print("  ratio ours/lrzsz:         %8.2f" % (ours / ref))
PY
