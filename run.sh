#!/usr/bin/env bash
# Set-up, build, then the main job on the embedded demo content.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
exec ./build/apps/korvel/korvel demo "$@"
