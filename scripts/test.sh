#!/usr/bin/env bash
# Builds everything with address and undefined-behaviour sanitizers, installs
# it into a private prefix and runs every test (unit, integration, terminal);
# the table engine's tests run once more under the thread sanitizer.
# Prints a short summary; the full output of each step goes to a log file
# whose name it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
prefix="$PWD/$build/prefix"
logs="$PWD/$build/logs"
mkdir -p "$logs"

source scripts/lib/steps.sh

step packages bash scripts/install-packages.sh
step configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON \
  -DTQ_WERROR=ON -DCMAKE_INSTALL_PREFIX="$prefix" -DTQ_TEST_PREFIX="$prefix"
step build cmake --build "$build"
step install cmake --install "$build"

# The fuzz targets still build, and each survives a short fixed-seed run.
fuzzbuild="$PWD/${FUZZ_BUILD_DIR:-build-fuzz}"
fuzz() {
  cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTQ_FUZZ=ON -DTQ_TESTS=OFF
  cmake --build "$fuzzbuild"
  local work target
  work=$(mktemp -d)
  for target in "$fuzzbuild"/fuzz/*_fuzz; do
    echo "== $(basename "$target")"
    (cd "$work" && "$target" -seed=1 -runs=2000 2>&1) ||
      { echo "fuzz target $(basename "$target") failed"; rm -rf "$work"; return 1; }
  done
  rm -rf "$work"
  echo "fuzz targets: all ran 2000 inputs without a finding"
}
step fuzz fuzz

# The table engine's tests under the thread sanitizer: the open's check reads
# the table on a second thread.
tsanbuild="$PWD/${TSAN_BUILD_DIR:-build-tsan}"
tsan_tests=(table_format_test table_index_test table_database_test table_fault_test
  table_sort_test table_condition_test)
tsan() {
  cmake -S . -B "$tsanbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ_TSAN=ON -DTQ_WERROR=ON
  cmake --build "$tsanbuild" --target "${tsan_tests[@]}"
  local test
  for test in "${tsan_tests[@]}"; do
    echo "== $test"
    TSAN_OPTIONS=halt_on_error=1 "$tsanbuild/tests/table/$test" --gtest_brief=1 || return 1
  done
  echo "table tests: no data race reported"
}
step tsan tsan

# The programs read the user's drive map: the tests get an empty one of their own.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
printf '%-10s ' tests
if ctest --test-dir "$build" --output-on-failure -j "$(nproc)" >"$logs/tests.log" 2>&1; then
  echo "ok      ($logs/tests.log)"
  grep -E '^[0-9]+% tests passed' "$logs/tests.log"
else
  echo "FAILED  ($logs/tests.log)"
  sed -n '/The following tests FAILED/,$p' "$logs/tests.log"
  exit 1
fi
