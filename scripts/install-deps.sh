#!/usr/bin/env bash
# Installs what building, running and testing Ondrel needs on Debian 12, and nothing that is
# already there: a warm run only asks dpkg and returns. Then fetches and builds SQLCipher once.
# Usage: scripts/install-deps.sh [--test]   (--test adds the database servers and test tools)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

build_pkgs=(
  cmake ninja-build ccache g++ pkg-config git ca-certificates openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  libasio-dev nlohmann-json3-dev libssl-dev
  libpg-query-dev libprotobuf-c-dev
  libssh-dev libcurl4-openssl-dev libpcre2-dev libidn-dev libzstd-dev zlib1g-dev libzip-dev
  libpugixml-dev libxlsxwriter-dev libfreexl-dev libtomlplusplus-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev libsecret-1-dev libkrb5-dev
  nodejs npm
)
test_pkgs=(
  postgresql-15 postgresql-15-hypopg postgresql-client-15 mariadb-server mariadb-client
  openssh-server xvfb dbus gnome-keyring libsecret-tools
  clang libclang-rt-14-dev binutils procps iproute2
  chromium fonts-dejavu-core
)

want=("${build_pkgs[@]}")
[ "${1:-}" = --test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  # nodesource's nodejs carries npm itself; do not ask apt for Debian's npm on top of it
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/install-node.sh"
"$here/sqlcipher.sh"
