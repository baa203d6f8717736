#!/usr/bin/env bash
# Speed of the dynamics stages next to sox doing comparable work on the same
# files: one minute of audio at 16 kHz mono (and at 48 kHz for the anti-alias
# filter and the resampler), made here by sox. Every figure is a real-time
# factor, seconds of audio per CPU second.
#   bench/drc_vs_sox.sh [build dir]   (default: build)
# sox figures are whole runs of the program, reading and writing the file
# included; the "copy" line shows that part alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/bench_drc"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_drc)" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is needed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Music-like material: pink noise under a slow sweep, at half scale.
sox -n -r 16000 -c 1 -b 16 "$work/in16.wav" synth 60 pinknoise synth 60 sine mix 100:6000 vol 0.5
sox -n -r 48000 -c 1 -b 16 "$work/in48.wav" synth 60 pinknoise synth 60 sine mix 100:20000 vol 0.5

echo "== our stages (Google Benchmark)"
OVU_BENCH_WAV="$work/in16.wav" OVU_BENCH_WAV48="$work/in48.wav" \
  "$bench" --benchmark_counters_tabular=true --benchmark_min_time=0.5 </dev/null

# CPU seconds (user + system) of the best of three runs of one sox command.
cpu_seconds() {
  local best=""
  for _ in 1 2 3; do
    local t
    t=$( { TIMEFORMAT='%3U %3S'; time sox "$@" </dev/null >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best="$t"; fi
  done
  echo "$best"
}

report() {
  local name="$1"; shift
  local t
  t=$(cpu_seconds "$@")
  awk -v n="$name" -v t="$t" 'BEGIN{ if (t <= 0) t = 0.001; printf "%-34s %8.3f s  rtf %10.0f\n", n, t, 60 / t }'
}

hp20=(); for _ in $(seq 20); do hp20+=(highpass 400 0.707q); done
lp6=(); for _ in $(seq 6); do lp6+=(lowpass 8000 0.75q); done
limiter=(compand 0.002,0.064 3:-90,-90,-11.2,-11.2,0,-11.2 0 -90 0)

echo
echo "== sox on the same files"
out="$work/out.wav"
report "copy (read + write only)"          "$work/in16.wav" "$out"
report "highpass 350 Hz q 0.8"             "$work/in16.wav" "$out" highpass 350 0.8q
report "6 x lowpass 8 kHz at 48 kHz"       "$work/in48.wav" "$out" "${lp6[@]}"
report "rate 48k -> 16k, quick"            "$work/in48.wav" -r 16000 "$out" rate -q
report "gain -n (peak normalise)"          "$work/in16.wav" "$out" gain -n -8.2
report "20 x highpass 400 Hz (steep)"      "$work/in16.wav" "$out" "${hp20[@]}"
report "compand limiter at -11.2 dB"       "$work/in16.wav" "$out" "${limiter[@]}"
report "comparable chain at 16 kHz"        "$work/in16.wav" "$out" highpass 350 0.8q gain -n -6.7 \
                                           "${hp20[@]}" gain -n -8.2 "${limiter[@]}"
