#!/usr/bin/env bash
# Installs every Debian package the build, the tools and the tests need.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  liblua5.4-dev lua-cjson-dev lua-lpeg-dev
  libzip-dev zlib1g-dev libssl-dev
  nlohmann-json3-dev libasio-dev libcurl4-openssl-dev
  libcli11-dev libcpp-httplib-dev
  libmimalloc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/korvel-setup.log 2>&1; then
  apt-get update -qq >>/tmp/korvel-setup.log 2>&1 || true
  if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >>/tmp/korvel-setup.log 2>&1; then
    cat /tmp/korvel-setup.log >&2
    echo "setup: could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
