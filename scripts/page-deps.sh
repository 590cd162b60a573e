#!/usr/bin/env bash
# Installs the page's npm packages exactly as package-lock.json pins them, once per change of the
# lockfile. Called by the CMake build before it bundles the page; several build trees may call it
# at once, so it holds a lock while it works.
# Usage: scripts/page-deps.sh <stamp file to touch when done>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stamp=${1:?usage: page-deps.sh <stamp>}
exec 9>"$root/node_modules.lock"
flock 9
installed="$root/node_modules/.package-lock.json"
if [ ! -f "$installed" ] || [ "$root/package-lock.json" -nt "$installed" ]; then
  # No package install scripts: the packages ship what they need (esbuild its binary as a
  # dependency of its own), and nothing from the registry runs on this machine while installing.
  (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
mkdir -p "$(dirname "$stamp")"
touch "$stamp"
