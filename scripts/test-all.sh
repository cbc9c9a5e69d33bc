#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# the release build (g++, with the window), its .deb (built, checked, unpacked
# and run), a clang build, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer, a bounded run of every fuzz target, and the Windows build
# under Wine, and the web page's module with its Node and browser tests.
#   FUZZ_SECONDS=60   time per fuzz target
#   SKIP_WINDOWS=1    leave out the Windows build
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
failed=()
timings=()

if [[ -z "${SKIP_WINDOWS:-}" ]]; then
  scripts/install-deps.sh windows web
else
  scripts/install-deps.sh web
fi

phase() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name" >&2
  if "$@"; then
    timings+=("$(printf '%-10s %4ds  ok' "$name" $((SECONDS - start)))")
  else
    timings+=("$(printf '%-10s %4ds  FAILED' "$name" $((SECONDS - start)))")
    failed+=("$name")
  fi
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs"
}

fuzz() {
  cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz -j "$jobs" &&
    scripts/run-fuzzers.sh build/fuzz "$fuzz_seconds"
}

# The browser tests run the native gimbalctl of the release build as their
# simulated gimbal, so this phase comes after it.
web() {
  NODE_PATH=/usr/share/nodejs build_and_test web
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

phase format scripts/check-format.sh
phase release build_and_test release
phase package scripts/test-package.sh build/release
phase web web
phase clang build_and_test clang
phase asan build_and_test asan
phase tsan build_and_test tsan
phase fuzz fuzz
if [[ -z "${SKIP_WINDOWS:-}" ]]; then
  phase windows scripts/test-windows.sh
fi

echo >&2
printf '%s\n' "${timings[@]}" >&2
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "all passed" >&2
