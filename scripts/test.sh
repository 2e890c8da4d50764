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
# The fuzz targets still build, and each survives a short fixed-seed run.
fuzzbuild="$PWD/${FUZZ_BUILD_DIR:-build-fuzz}"
cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTQ_FUZZ=ON -DTQ_TESTS=OFF >/dev/null
cmake --build "$fuzzbuild" >/dev/null
fuzzwork=$(mktemp -d)
trap 'rm -rf "$fuzzwork"' EXIT
for target in "$fuzzbuild"/fuzz/*_fuzz; do
  (cd "$fuzzwork" && "$target" -seed=1 -runs=2000 >"$fuzzwork/$(basename "$target").log" 2>&1) ||
    { cat "$fuzzwork/$(basename "$target").log"; echo "fuzz target $(basename "$target") failed" >&2; exit 1; }
done
echo "fuzz targets: all ran 2000 inputs without a finding"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
