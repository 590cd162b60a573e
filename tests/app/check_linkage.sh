#!/usr/bin/env bash
# The executable must carry its own SQLCipher and never link the system SQLite or SQLCipher, whose
# symbols would clash with it; and that copy must not be exported to libraries loaded later.
set -euo pipefail
binary=${1:?usage: check_linkage.sh ONDREL_BINARY}
needed=$(readelf -d "$binary" | awk '/NEEDED/ {print $NF}')
if grep -Eiq 'sqlite|sqlcipher' <<<"$needed"; then
  echo "FAIL: $binary links a system SQLite library:" >&2
  grep -Ei 'sqlite|sqlcipher' <<<"$needed" >&2
  exit 1
fi
symbols=$(nm "$binary")
if ! grep -Eq ' [Tt] sqlite3_key$' <<<"$symbols"; then
  echo "FAIL: $binary does not contain SQLCipher's sqlite3_key" >&2
  exit 1
fi
exported=$(nm -D --defined-only "$binary" 2>/dev/null || true)
if grep -Eq ' sqlite3_' <<<"$exported"; then
  echo "FAIL: $binary exports SQLite symbols dynamically" >&2
  exit 1
fi
echo "linkage ok: own SQLCipher, no system SQLite"
