#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# Extra arguments go to ctest (for example: ./test.sh -L unit, ./test.sh -R kolp).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh -DOVU_WERROR=ON
cd "${OVU_BUILD_DIR:-build}"
# Most tests wait on simulated devices and timers rather than compute, so run
# more of them at once than there are cores.
jobs=$(( $(nproc) * 2 )); [ "$jobs" -lt 4 ] && jobs=4; [ "$jobs" -gt 16 ] && jobs=16
ctest --output-on-failure --parallel "$jobs" --timeout 600 "$@"
