#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# the release build (g++, with the window), its .deb (built, checked, unpacked
# and run), the web page's module with its Node and browser tests, the Windows
# build under Wine, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer, and a bounded run of every fuzz target. The sanitizer
# builds are clang's, with warnings as errors and every test, so no plain
# clang build repeats them.
#
# Two lanes run side by side, so one lane's builds use the time the other's
# tests spend waiting on the line; the tests never race the clock, so the
# load does not fail them. Each phase's output is shown whole when it ends
# (and kept in build/test-all/PHASE.log); the times come at the end.
#   g++:   release, package, web, windows
#   clang: asan, tsan, fuzz
#   FUZZ_SECONDS=60   time per fuzz target
#   SKIP_WINDOWS=1    leave out the Windows build
#   JOBS=N            build and test jobs of each lane (nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
logs=build/test-all
started=$SECONDS

if [[ -z "${SKIP_WINDOWS:-}" ]]; then
  scripts/install-deps.sh windows web
else
  scripts/install-deps.sh web
fi
rm -rf "$logs"
mkdir -p "$logs"

# Runs one phase into its log, then shows the log whole (one lane at a time)
# and records its time. Never fails: the summary does.
phase() {
  local name=$1
  shift
  local start=$SECONDS status=ok
  "$@" >"$logs/$name.log" 2>&1 </dev/null || status=FAILED
  local took=$((SECONDS - start))
  printf '%-10s %4ds  %s\n' "$name" "$took" "$status" >"$logs/$name.time"
  {
    flock 9
    echo "=== $name: $status after ${took}s" >&2
    cat "$logs/$name.log" >&2
  } 9>"$logs/.print"
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs"
}

fuzz() {
  cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz -j "$jobs" --target fuzzers &&
    scripts/run-fuzzers.sh build/fuzz "$fuzz_seconds"
}

# The browser tests run the native gimbalctl of the release build as their
# simulated gimbal, and the Windows build takes its resource generators from
# it: both come after it in its lane.
web() {
  NODE_PATH=/usr/share/nodejs build_and_test web
}

gcc_lane() {
  phase release build_and_test release
  phase package scripts/test-package.sh build/release
  phase web web
  if [[ -z "${SKIP_WINDOWS:-}" ]]; then
    phase windows scripts/test-windows.sh
  fi
}

clang_lane() {
  phase asan build_and_test asan
  phase tsan build_and_test tsan
  phase fuzz fuzz
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

phase format scripts/check-format.sh
gcc_lane &
gcc_pid=$!
clang_lane &
clang_pid=$!
wait "$gcc_pid" "$clang_pid" || true

echo >&2
failed=()
passed_tests=0
failed_tests=0
for name in format release package web windows asan tsan fuzz; do
  [[ -f "$logs/$name.time" ]] || continue
  cat "$logs/$name.time" >&2
  grep -q 'FAILED$' "$logs/$name.time" && failed+=("$name")
  # ctest's closing line: "100% tests passed, 0 tests failed out of 412".
  while read -r bad total; do
    failed_tests=$((failed_tests + bad))
    passed_tests=$((passed_tests + total - bad))
  done < <(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' \
    "$logs/$name.log")
done
printf '%-10s %4ds  (the two lanes side by side)\n' total $((SECONDS - started)) >&2
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
else
  echo "all passed" >&2
fi
echo "ctest: $passed_tests passed, $failed_tests failed" >&2
((${#failed[@]} == 0))
