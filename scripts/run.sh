#!/usr/bin/env bash
# The main job: builds the toolchain (libraries and programs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
echo "built: build/apps/vant/vant build/apps/tolma/tolma"
