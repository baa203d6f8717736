#!/usr/bin/env bash
# A long flood of short refused frames against the NK80 controller, in the
# private network namespace the tests use: the peak memory growth stays under
# the test's ceiling however much is sent. Prints the test's verdict.
#   bench/kolp-flood.sh [build-dir] [frames]     (default build, 10000000 frames = 70 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
frames="${2:-10000000}"
OVU_FLOOD_FRAMES="$frames" QT_QPA_PLATFORM=offscreen \
  tests/sim/netns-run.sh -- "$build/tests/devices/tst_nk80" floodOfShortFrames 2>&1 \
  | grep -v "SN Start Error" | grep -E "PASS|FAIL|grew|Totals|held back"
