#!/usr/bin/env bash
# Set-up, build, then the game headless on the embedded demo content: korvel run launches,
# updates, logs in, plays a battle, has it verified by the game server and quits.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
exec ./build/apps/korvel/korvel run "$@"
