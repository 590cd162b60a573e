#!/usr/bin/env bash
# Configures and builds one of the project's build trees.
# Usage: scripts/build.sh release|test|fuzz [ninja targets...]
#   release  build/release: optimised, what scripts/run.sh starts, with the benchmarks
#   test     build/test: our code with AddressSanitizer and UndefinedBehaviorSanitizer, asserts on
#   fuzz     build/fuzz: clang, libFuzzer targets only
#   tsan     build/tsan: the concurrency suites and the layers under them, with ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:?usage: build.sh release|test|tsan|fuzz [targets...]}; shift
dir="$root/build/$tree"
# Paths relative to the checkout, so that another clone on the same machine reuses the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
case "$tree" in
  release) args=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCH=ON) ;;
  test) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g"
              -DONDREL_SANITIZE=ON -DONDREL_BUILD_TESTS=ON -DONDREL_BUILD_BENCH=ON) ;;
  tsan) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g"
              -DONDREL_TSAN=ON -DONDREL_BUILD_TESTS=ON -DONDREL_BUILD_BENCH=OFF) ;;
  fuzz) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DONDREL_FUZZ=ON) ;;
  *) echo "build.sh: unknown tree '$tree' (release, test, tsan or fuzz)" >&2; exit 2 ;;
esac
# Configuring again is cheap and keeps the tree's options in step with this script.
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
# -l: several trees may build on one machine at once; keep the load near the core count.
ninja -C "$dir" -l "$(( $(nproc) + 2 ))" "$@" | grep -v '^\[' || [ "${PIPESTATUS[0]}" = 0 ]
