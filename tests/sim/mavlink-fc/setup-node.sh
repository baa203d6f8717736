#!/usr/bin/env bash
# Installs the pinned node-mavlink (npm ci from the committed lock file) into
# <dest>/node_modules for the MAVLink peer tests. Exits 77 (ctest: skipped)
# when node or npm is not installed, so those tests skip instead of failing.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
dest="${1:?usage: setup-node.sh <dest>}"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "setup-node: node or npm not installed; the node-mavlink peer tests will be skipped"
  exit 77
fi
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
stamp="$dest/node_modules/.ovu-package-lock.json"
if [ -f "$stamp" ] && cmp -s "$src/package-lock.json" "$stamp" && [ -d "$dest/node_modules/node-mavlink" ]; then
  echo "setup-node: node-mavlink up to date in $dest"
  exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$dest/"
cd "$dest"
npm ci --no-audit --no-fund --loglevel=error
cp "$src/package-lock.json" "$stamp"
echo "setup-node: installed $(node -p 'require("node-mavlink/package.json").version' 2>/dev/null || echo '?') into $dest"
