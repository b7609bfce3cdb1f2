#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into its program
# folder and starts it there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
echo "The window layer is not built yet; the libraries and their tests are."
