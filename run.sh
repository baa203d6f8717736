#!/usr/bin/env bash
# Installs what is missing, builds, and starts OvuAssistant. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Only the program and what it needs; ./test.sh builds the tests as well.
scripts/build.sh --target OvuAssistant
exec "${OVU_BUILD_DIR:-build}/app/OvuAssistant" "$@"
