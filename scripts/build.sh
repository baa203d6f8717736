#!/usr/bin/env bash
# Configures and builds into ./build (or $OVU_BUILD_DIR).
#   scripts/build.sh [--target NAME]... [cmake configure arguments...]
# With --target only those targets and what they need are built (run.sh builds
# just the program); without it everything is, tests and benchmarks included.
# The other arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${OVU_BUILD_DIR:-build}"
targets=()
configure=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
GEN=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$BUILD_DIR/Makefile" ]; then GEN=(-G Ninja); fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths below the source folder are hashed relative to it, so clones and
# worktrees of the project share one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE="${OVU_BUILD_TYPE:-Release}" "${configure[@]}"
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
