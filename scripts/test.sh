#!/usr/bin/env bash
# Builds everything with address and undefined-behaviour sanitizers, installs
# it into a private prefix and runs every test (unit, integration, terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
build=${BUILD_DIR:-build-test}
prefix="$PWD/$build/prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DTQ_TEST_PREFIX="$prefix"
cmake --build "$build"
cmake --install "$build" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
