#!/usr/bin/env bash
# Installs what is needed, builds Tessly and passes every test:
#   1. the whole suite (unit, widget and end-to-end tests under Xvfb);
#   2. the suite but the end-to-end tests, under AddressSanitizer + UBSan;
#   3. the Qt-free threaded tests (store, queues, tray loop) under ThreadSanitizer;
#   4. the Debian package: built, checked (desktop-file-validate, appstreamcli, lintian)
#      and run from a read-only folder by a user who is not root;
#   5. the Qt-free code and the Windows layer, cross-compiled with mingw-w64 and run under wine;
#   6. Tessly.exe built with the Qt kit, packed as its zip and driven under wine;
#   7. each benchmark run once in a short form, so that none breaks unseen (the
#      figures are not checked).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TESSLY_JOBS:-$(nproc)}
# The scripts this one calls build and test with as many jobs.
export TESSLY_JOBS=$jobs
step() { printf '\n=== %s (%s)\n' "$1" "$(date +%T)"; }

step "dependencies"
bash "$root/scripts/install-deps.sh"

step "format check"
if command -v clang-format >/dev/null; then
  files=$(cd "$root" && git ls-files '*.cpp' '*.h' 2>/dev/null || true)
  if [ -n "$files" ]; then
    (cd "$root" && clang-format --dry-run --Werror $files)
  fi
fi

configure() {  # configure DIR [cmake args...]
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DTESSLY_WERROR=ON -DTESSLY_TESTS=ON "$@" >/dev/null
}

step "build"
configure "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$root/build-test" -j"$jobs"
step "tests"
ctest --test-dir "$root/build-test" -j"$jobs" --output-on-failure --timeout 300

step "AddressSanitizer + UndefinedBehaviorSanitizer"
configure "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTESSLY_SANITIZE=address
ninja -C "$root/build-asan" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build-asan" -j"$jobs" -LE e2e --output-on-failure --timeout 300
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

step "ThreadSanitizer"
configure "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DTESSLY_SANITIZE=thread
ninja -C "$root/build-tsan" -j"$jobs" threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$root/build-tsan" -j"$jobs" -L threaded --output-on-failure --timeout 300

step "value decoder under libFuzzer"
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$root/build-fuzz" -G Ninja >/dev/null
ninja -C "$root/build-fuzz" -j"$jobs"
bash "$root/tests/fuzz/run.sh" "$root/build-fuzz" 60

step "the Debian package"
deb=$(bash "$root/scripts/package-deb.sh" "$root/build-deb" | tail -n 1)
bash "$root/tests/package/deb_test.sh" "$deb"

step "Windows: the layer's tests, then Tessly.exe from its zip, under wine"
TESSLY_LINUX_PROGRAM_DIR=$root/build-test/Tessly TESSLY_LINUX_BUILD_DIR=$root/build-test \
  bash "$root/scripts/test-windows.sh" "$root/build-windows" "$root/build-win"

step "benchmarks, each once in a short form"
# At -O2, as the packages are built: at -O3 GCC 12 warns falsely (-Wrestrict)
# inside libstdc++.
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTESSLY_WERROR=ON -DTESSLY_TESTS=OFF -DTESSLY_BENCH=ON >/dev/null
ninja -C "$root/build-bench" -j"$jobs"
for bench in store_bench tile_bench relay_bench all_tasks_bench; do
  "$root/build-bench/bench/$bench" --benchmark_min_time=0.01
done
"$root/build-bench/bench/store_gui_bench"
RUNS=1 IDLE_SECONDS=1 SETTLE_SECONDS=1 bash "$root/bench/idle.sh" "$root/build-bench"
CYCLES=20 bash "$root/bench/a11y_soak.sh" "$root/build-bench"
RUNS=1 IDLE_SECONDS=1 bash "$root/bench/windows_budget.sh" "$root/build-win"

step "all tests passed"
