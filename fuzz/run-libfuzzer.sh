#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer, AddressSanitizer and UBSan in a
# build tree of its own (build-fuzz) and runs it on its corpus folder.
#   fuzz/run-libfuzzer.sh <target> [libFuzzer options, e.g. -max_total_time=60]
# New crash inputs that libFuzzer writes belong in fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"; shift
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOVU_SANITIZE=ON -DOVU_LIBFUZZER=ON -DOVU_BUILD_BENCHMARKS=OFF
fi
cmake --build build-fuzz --target "$name"
# libFuzzer grows its working corpus in the build tree; the kept regression
# inputs are read from fuzz/corpus/<target> and crash files land in build-fuzz.
mkdir -p "build-fuzz/corpus/$name" "fuzz/corpus/$name"
exec "build-fuzz/fuzz/$name" -artifact_prefix="build-fuzz/crash-$name-" \
  "build-fuzz/corpus/$name" "fuzz/corpus/$name" "$@"
