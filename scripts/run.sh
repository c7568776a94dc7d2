#!/bin/sh
# Installs what is missing, builds, and starts the tool.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
exec ./build/src/zudured "$@"
