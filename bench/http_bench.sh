#!/usr/bin/env bash
# HTTP throughput on loopback, 256 MiB file, each side next to curl against
# python3 -m http.server:
#   server: curl fetching from our HttpServer  vs  curl fetching from Python
#   client: our HttpClient fetching from Python vs  curl fetching from Python
# Ratios are times, ours / reference (below 1 is faster than the reference).
#   bench/http_bench.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
RUNS="${2:-3}"
TOOL="$BUILD/bench/http_tool"
[ -x "$TOOL" ] || { echo "build $TOOL first (cmake --build $BUILD --target http_tool)"; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/src" "$tmp/out"
head -c $((256 * 1024 * 1024)) /dev/urandom > "$tmp/src/big.bin"
want=$(md5sum < "$tmp/src/big.bin")

coproc PY { exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$tmp/src" 2>/dev/null; }
pids+=("$PY_PID")
read -r line <&"${PY[0]}"
pyport=$(sed -E 's/.* port ([0-9]+) .*/\1/' <<<"$line")

now() { date +%s.%N; }
# best of RUNS, in seconds
best() { sort -g | head -1; }
check() { [ "$(md5sum < "$1")" = "$want" ] || { echo "corrupt download: $1"; exit 1; }; }

curl_py=$(for _ in $(seq "$RUNS"); do
  rm -f "$tmp/out/curl.bin"; t0=$(now)
  curl --noproxy '*' -sS -o "$tmp/out/curl.bin" "http://127.0.0.1:$pyport/big.bin"
  t1=$(now); check "$tmp/out/curl.bin"; awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
done | best)

client=$(for _ in $(seq "$RUNS"); do
  rm -f "$tmp/out/big.bin"; t0=$(now)
  "$TOOL" get "http://127.0.0.1:$pyport/big.bin" "$tmp/out"
  t1=$(now); check "$tmp/out/big.bin"; awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
done | best)

server=$(for _ in $(seq "$RUNS"); do
  coproc SRV { exec "$TOOL" serve "$tmp/src/big.bin"; }
  read -r sport spath <&"${SRV[0]}"
  rm -f "$tmp/out/srv.bin"; t0=$(now)
  curl --noproxy '*' -sS -o "$tmp/out/srv.bin" "http://127.0.0.1:$sport/$spath"
  t1=$(now); wait "$SRV_PID" || true
  check "$tmp/out/srv.bin"; awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
done | best)

mib=256
awk -v m="$mib" -v r="$curl_py" -v c="$client" -v s="$server" 'BEGIN {
  printf "reference  curl <- python http.server : %6.3f s  (%5.0f MiB/s)\n", r, m / r
  printf "client     HttpClient <- python        : %6.3f s  (%5.0f MiB/s)  ratio %.2f\n", c, m / c, c / r
  printf "server     curl <- HttpServer          : %6.3f s  (%5.0f MiB/s)  ratio %.2f\n", s, m / s, s / r
}'
