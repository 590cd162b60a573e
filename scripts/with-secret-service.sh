#!/usr/bin/env bash
# Runs a command with a private, unlocked Secret Service (gnome-keyring) on a private D-Bus session
# bus, headless. Used by the tests that talk to a real Secret Service; no real keyring is touched.
# Needs the packages dbus and gnome-keyring.
# Usage: with-secret-service.sh COMMAND [ARGS...]      exit status = COMMAND's
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run" "$tmp/data"
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data"
export ONDREL_TEST_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash -c '
  # --unlock reads the password on stdin and creates the default collection, so no prompt is needed
  # (a prompt needs a display). Kept in the foreground and stopped by PID: a daemonized keyring can
  # outlive the bus.
  printf %s "throwaway-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  keyring=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  "$@"; rc=$?
  kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null
  exit $rc' with-secret-service "$@" 2> >(grep -v "Failed to set fd limit" >&2)
