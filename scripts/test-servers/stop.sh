#!/usr/bin/env bash
# Stops what start.sh started in TEST_SERVERS_DIR, by the PIDs it recorded, then removes the folder.
# Exits 1 if any of those processes is still alive afterwards.
# Env: TEST_SERVERS_DIR (required); KEEP_TEST_SERVERS_DIR=1 keeps data and logs.
set -uo pipefail
BASE=${TEST_SERVERS_DIR:?TEST_SERVERS_DIR names the folder start.sh used}
[ -d "$BASE" ] || exit 0
left=0

# A zombie (state Z) counts as gone: the sandbox may reap orphans late.
alive() {
  [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null || return 1
  [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}
wait_gone() { local i; for ((i = 0; i < $2 * 10; i++)); do alive "$1" || return 0; sleep 0.1; done; return 1; }
stop_pid() { # stop_pid NAME PID: TERM, wait 20 s, then KILL
  local name=$1 pid=$2
  alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null
  if ! wait_gone "$pid" 20; then kill -KILL "$pid" 2>/dev/null; wait_gone "$pid" 5; fi
  if alive "$pid"; then echo "$name ($pid) still running" >&2; left=1; fi
}

if [ -s "$BASE/my/mariadbd.pid" ]; then stop_pid mariadbd "$(cat "$BASE/my/mariadbd.pid")"; fi
if [ -s "$BASE/pg/data/postmaster.pid" ]; then
  pid=$(head -1 "$BASE/pg/data/postmaster.pid")
  if alive "$pid"; then
    runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$BASE/pg/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  stop_pid postgres "$pid"
fi

if [ "$left" = 0 ] && [ "${KEEP_TEST_SERVERS_DIR:-0}" != 1 ]; then rm -rf "$BASE"; fi
exit "$left"
