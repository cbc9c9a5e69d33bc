#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz_*) found in BUILD_DIR for SECONDS each,
# starting from its seed corpus in fuzz/corpus/<name>/. The corpus is copied
# to a scratch directory first, so the run adds nothing to the repository.
# Fails if a target finds a crash, a leak or a broken invariant, or if there
# is no target to run.
#   scripts/run-fuzzers.sh build/fuzz 60
set -euo pipefail

if (($# != 2)) || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$1
seconds=$2
repo=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t targets < <(find "$build_dir" -type f -name 'fuzz_*' -perm -u+x | sort)
if ((${#targets[@]} == 0)); then
  echo "run-fuzzers: no fuzz_* targets in $build_dir (configure with the fuzz preset)" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  corpus="$scratch/$name/corpus"
  artifacts="$scratch/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d "$repo/fuzz/corpus/$name" ]]; then
    cp -R "$repo/fuzz/corpus/$name/." "$corpus/"
  fi
  echo "=== fuzz $name: ${seconds}s" >&2
  # -timeout: one input that takes more than 10 s is a hang, reported as such.
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
      >"$scratch/$name/log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$scratch/$name/log" >&2 || true
  else
    failed+=("$name")
    tail -n 40 "$scratch/$name/log" >&2
    for crash in "$artifacts"/*; do
      [[ -e "$crash" ]] || continue
      keep="$build_dir/fuzz-artifacts/$name"
      mkdir -p "$keep"
      cp "$crash" "$keep/"
      echo "run-fuzzers: $name: input kept in $keep/$(basename "$crash")" >&2
    done
  fi
done

if ((${#failed[@]})); then
  echo "run-fuzzers: failed: ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzzers: ${#targets[@]} targets, ${seconds}s each, no crash" >&2
