#!/usr/bin/env bash
# Installs what is missing, builds the optimised executable and starts it with the given arguments.
# Usage: scripts/run.sh [ondrel arguments...]      e.g. scripts/run.sh --self-test
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release ondrel
exec "$root/build/release/bin/ondrel" "$@"
