#!/usr/bin/env bash
# Set-up, build, then every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 "$@"
