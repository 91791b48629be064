#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in a build
# directory of their own and runs each for a fixed time from its corpus:
# fuzz.sh [SECONDS, default 60], as many at once as there are cores. New inputs go to a scratch copy of the corpus,
# never into the repository. A finding fails the run; the reproducer's path
# and bytes are printed, to be added to fuzz/corpus/<target>/ as a regression.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
targets=(keymap song text midifile)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTONWICK_LINE_TABLES_ONLY=ON -DTONWICK_FUZZ=ON -DTONWICK_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

source "$root/scripts/lib/sanitizer-env.sh"
use_address_sanitizer

# fuzz TARGET: one fuzzer's run, its output in its work folder.
fuzz() {
  local target="$1" work="$build/fuzz-work/$1"
  # Short inputs mutate fastest; the corpus's large seeds are still replayed whole.
  "$build/bin/${target}_fuzzer" "$work/corpus" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" 2>"$work/log"
}

# Each fuzzer runs on one core, so they run side by side, a core each.
pids=()
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  echo "== fuzzing $target for ${seconds} s"
  fuzz "$target" &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target="${targets[$i]}" work="$build/fuzz-work/${targets[$i]}"
  if ! wait "${pids[$i]}"; then
    echo "== $target: a finding"
    tail -n 60 "$work/log"
    for finding in "$work/findings/"*; do
      [[ -f "$finding" ]] || continue
      echo "reproducer $finding ($(stat -c %s "$finding") bytes):"
      od -An -tx1 -v "$finding" | head -n 64
    done
    failed+=("$target")
  else
    echo "== $target: $(grep -E '^stat::number_of_executed_units' "$work/log" || echo 'done')"
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing found nothing"
