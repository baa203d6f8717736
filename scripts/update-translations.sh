#!/usr/bin/env bash
# Keeps the translation catalogues under resources/translations current with
# the sources.
#
#   scripts/update-translations.sh           collect every tr() text with
#                                            lupdate into Chinese.ts and
#                                            English.ts, then give new English
#                                            messages their text from
#                                            glossary.tsv
#   scripts/update-translations.sh --check   change nothing; fail when lupdate
#                                            would add or drop a message
#
# The build turns the .ts files into .qm files (lrelease) and never writes
# them; run this after adding or changing a user text and commit the result.
# Messages are stored without source locations, so moving code around does
# not change the catalogues.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ts_dir="$root/resources/translations"
helper="$root/scripts/translations.py"

# The folders whose code shows user texts.
source_dirs=(app program widgets host devices workflows link platform DRC)

lupdate_bin="${LUPDATE:-}"
if [ -z "$lupdate_bin" ]; then
  for candidate in lupdate /usr/lib/qt5/bin/lupdate /usr/lib/x86_64-linux-gnu/qt5/bin/lupdate; do
    if command -v "$candidate" >/dev/null 2>&1; then lupdate_bin="$candidate"; break; fi
  done
fi
if [ -z "$lupdate_bin" ]; then
  echo "update-translations: lupdate not found (Debian package qttools5-dev-tools)" >&2
  exit 2
fi

# run_lupdate <ts file> <target language>
run_lupdate() {
  (cd "$root" && "$lupdate_bin" -silent -recursive -no-obsolete -locations none \
      -extensions cpp,h -source-language zh_CN -target-language "$2" \
      "${source_dirs[@]}" -ts "$1") </dev/null
}

if [ "${1:-}" = "--check" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  status=0
  for pair in Chinese:zh_CN English:en_US; do
    name="${pair%%:*}"
    cp "$ts_dir/$name.ts" "$tmp/$name.ts"
    run_lupdate "$tmp/$name.ts" "${pair#*:}"
    python3 "$helper" compare "$ts_dir/$name.ts" "$tmp/$name.ts" || status=1
  done
  if [ $status -ne 0 ]; then
    echo "update-translations: the catalogues are out of date; run scripts/update-translations.sh" >&2
  fi
  exit $status
elif [ $# -ne 0 ]; then
  echo "usage: $0 [--check]" >&2
  exit 2
fi

run_lupdate "$ts_dir/Chinese.ts" zh_CN
run_lupdate "$ts_dir/English.ts" en_US
python3 "$helper" fill "$ts_dir/English.ts" "$ts_dir/glossary.tsv"
# Once more, so that the filled file is written in lupdate's own layout.
run_lupdate "$ts_dir/English.ts" en_US
python3 "$helper" missing "$ts_dir/English.ts" || {
  echo "update-translations: add the English of the texts above to glossary.tsv (or English.ts) and run again" >&2
  exit 1
}
