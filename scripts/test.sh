#!/usr/bin/env bash
# Installs what is missing, builds the test tree (sanitizers on), the optimised program and the fuzz
# targets, starts throwaway database servers, runs every fuzz target briefly and then every test,
# stops the servers, and exits non-zero on any failure. ctest's summary is the last thing printed.
# Env: CI=true makes a missing test server a failure instead of a skip;
#      ONDREL_FUZZ_SECONDS (default 15) is each fuzz target's time; CTEST_ARGS adds ctest options.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
failed=0

"$root/scripts/install-deps.sh" --test || exit 1
"$root/scripts/build.sh" test || exit 1
# The optimised program too: the run command builds it, and -O2 warns where the test tree does not.
"$root/scripts/build.sh" release ondrel || exit 1
have_fuzzers=0
if compgen -G "$root/fuzz/*/CMakeLists.txt" >/dev/null; then
  have_fuzzers=1
  "$root/scripts/build.sh" fuzz || exit 1
fi

sudo_cmd=(); [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
servers_dir=$(mktemp -d /tmp/ondrel-test-servers.XXXXXX)
chmod 755 "$servers_dir"
stop_servers() { "${sudo_cmd[@]}" env TEST_SERVERS_DIR="$servers_dir" "$root/scripts/test-servers/stop.sh"; }
trap stop_servers EXIT
if env_file=$("${sudo_cmd[@]}" env TEST_SERVERS_DIR="$servers_dir" "$root/scripts/test-servers/start.sh" | tail -1) \
   && [ -f "$env_file" ]; then
  # shellcheck source=/dev/null
  . "$env_file"
else
  echo "test.sh: the test servers did not start" >&2
  [ "${CI:-}" = true ] && exit 1
fi

if [ "$have_fuzzers" = 1 ]; then
  seconds=${ONDREL_FUZZ_SECONDS:-15}
  while read -r target; do
    [ -n "$target" ] || continue
    corpus=$(mktemp -d)
    seeds="$root/tests/fixtures/fuzz/$target"
    [ -d "$seeds" ] || seeds=
    binary=$(find "$root/build/fuzz" -type f -name "$target" -perm -u+x | head -1)
    if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$root/build/fuzz/$target-" "$corpus" ${seeds:+"$seeds"} >"$root/build/fuzz/$target.log" 2>&1; then
      echo "fuzz: $target ran ${seconds}s without a finding"
    else
      echo "fuzz: $target FAILED; see build/fuzz/$target.log" >&2
      tail -40 "$root/build/fuzz/$target.log" >&2
      failed=1
    fi
    rm -rf "$corpus"
  done <"$root/build/fuzz/fuzzers.txt"
fi

cd "$root/build/test" || exit 1
# shellcheck disable=SC2086
ctest -j"$jobs" --output-on-failure --timeout 900 ${CTEST_ARGS:-} || failed=1
exit "$failed"
