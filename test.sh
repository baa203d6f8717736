#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; with
# OVU_SANITIZE_STEP=1 and no arguments then also the unit tests and fuzz seeds
# under the sanitizers.
# Extra arguments go to ctest (for example: ./test.sh -L unit, ./test.sh -R kolp).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
scripts/install-deps.sh
scripts/build.sh -DOVU_WERROR=ON
cd "${OVU_BUILD_DIR:-build}"
# Most tests wait on simulated devices and timers rather than compute, so run
# more of them at once than there are cores.
jobs=$(( $(nproc) * 2 )); [ "$jobs" -lt 4 ] && jobs=4; [ "$jobs" -gt 16 ] && jobs=16
# OVU_TEST_TIME_SCALE (a whole number, default 1) multiplies every limit of the
# suite: this default limit, each test's own one and every wait inside a test.
# scale <default>: the scale the environment asks for, else the default.
scale() {
  local s=${OVU_TEST_TIME_SCALE:-$1}
  if ! [[ $s =~ ^[1-9][0-9]*$ ]]; then
    echo "OVU_TEST_TIME_SCALE=$s is not a whole number of at least 1; using $1" >&2
    s=$1
  fi
  echo "$s"
}
ctest --output-on-failure --parallel "$jobs" --timeout $(( 600 * $(scale 1) )) "$@"

# With OVU_SANITIZE_STEP=1 the full run (no arguments) goes on with the same
# sources under AddressSanitizer and UBSan, in a build tree of their own, and
# runs the unit tests and the fuzz targets on their seed corpora there. ccache
# keeps the second build short when it is warm. CI's run (.ci/run) turns it on.
if [ $# -eq 0 ] && [ "${OVU_SANITIZE_STEP:-0}" = 1 ]; then
  cd "$root"
  started=$SECONDS
  OVU_BUILD_DIR="${OVU_SANITIZE_BUILD_DIR:-build-asan}" \
    scripts/build.sh -DOVU_WERROR=ON -DOVU_SANITIZE=ON -DOVU_BUILD_BENCHMARKS=OFF
  cd "${OVU_SANITIZE_BUILD_DIR:-build-asan}"
  # Instrumented code runs several times slower: the scale is 3 unless set.
  ctest --output-on-failure --parallel "$jobs" --timeout $(( 600 * $(scale 3) )) -L 'unit|fuzz'
  echo "sanitizer build and run: $(( SECONDS - started )) s"
fi
