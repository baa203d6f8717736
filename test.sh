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
# With fewer than 4 cores the tests share each core with others, so the
# default grows: 2 on 2 or 3 cores, 4 on one.
cores=$(nproc)
core_factor=$(( (4 + cores - 1) / cores ))
# scale <default>: the scale the environment asks for, else the default.
scale() {
  local s=${OVU_TEST_TIME_SCALE:-$1}
  if ! [[ $s =~ ^[1-9][0-9]*$ ]]; then
    echo "OVU_TEST_TIME_SCALE=$s is not a whole number of at least 1; using $1" >&2
    s=$1
  fi
  echo "$s"
}
main_scale=$(scale "$core_factor")
OVU_TEST_TIME_SCALE=$main_scale ctest --output-on-failure --parallel "$jobs" --timeout $(( 600 * main_scale )) "$@"

# With OVU_SANITIZE_STEP=1 the full run (no arguments) goes on with the same
# sources under AddressSanitizer and UBSan, in a build tree of their own, and
# runs the unit tests and the fuzz targets on their seed corpora there. Only
# what those two labels run is built (the target ovu_unit_fuzz). With fewer
# than 4 cores the fuzz targets are left out: their seeds and pseudo-random
# runs take most of the step's time under the sanitizers. ccache keeps the
# second build short when it is warm. CI's run (.ci/run) turns it on.
if [ $# -eq 0 ] && [ "${OVU_SANITIZE_STEP:-0}" = 1 ]; then
  cd "$root"
  started=$SECONDS
  OVU_BUILD_DIR="${OVU_SANITIZE_BUILD_DIR:-build-asan}" \
    scripts/build.sh --target ovu_unit_fuzz -DOVU_WERROR=ON -DOVU_SANITIZE=ON -DOVU_BUILD_BENCHMARKS=OFF
  cd "${OVU_SANITIZE_BUILD_DIR:-build-asan}"
  labels='unit|fuzz'
  if [ "$cores" -lt 4 ]; then
    labels='unit'
    echo "$cores cores: the fuzz targets' seeds are left out of the sanitizer run"
  fi
  # Instrumented code runs several times slower: the scale is 3 (times the
  # core factor) unless set.
  asan_scale=$(scale $(( 3 * core_factor )))
  OVU_TEST_TIME_SCALE=$asan_scale ctest --output-on-failure --parallel "$jobs" \
    --timeout $(( 600 * asan_scale )) -L "$labels"
  echo "sanitizer build and run: $(( SECONDS - started )) s"
fi
