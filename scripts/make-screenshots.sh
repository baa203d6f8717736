#!/usr/bin/env bash
# Makes the README's pictures of the main window under Xvfb, so that they can
# be made again whenever the window changes: the idle window in Chinese and in
# English, and a music device's page in test mode. Needs xvfb-run and a
# Chinese font, which scripts/install-deps.sh installs. Look at each picture
# before committing it.
#
#   scripts/make-screenshots.sh [output folder]    (default resources/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${1:-resources/screenshots}"
mkdir -p "$out"
out=$(cd "$out" && pwd)

scripts/build.sh --target ovu_screenshot
tool="$root/${OVU_BUILD_DIR:-build}/tools/ovu_screenshot"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot <picture> <language: 0 Chinese, 1 English> <page> [program arguments...]
shot() {
  local picture=$1 language=$2 page=$3
  shift 3
  local dir="$work/${picture%.png}"
  mkdir -p "$dir"
  printf '[General]\nlanguageDetact=0\nlanguage=%s\n' "$language" >"$dir/config.ini"
  # In a private network namespace, as the tests run the window: its
  # controllers can reach no payload from there.
  (cd "$dir" && "$root/tests/sim/netns-run.sh" --addr 127.0.0.2/32 -- \
    xvfb-run -a -s "-screen 0 1024x768x24" "$tool" "$out/$picture" "$page" "$@")
  echo "make-screenshots: wrote $out/$picture"
}

shot main-window-chinese.png 0 0
shot main-window-english.png 1 0
shot device-page-test-mode.png 1 2 tqx
