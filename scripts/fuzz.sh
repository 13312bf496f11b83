#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz with clang (sanitizers on) and runs every target
# for a bounded time: FUZZ_SECONDS each (default 60). New inputs go to
# build-fuzz/fuzz/corpus/<target>; checked-in seeds are read from fuzz/<target>_corpus;
# fuzz/<target>.dict is passed as a dictionary when present, and the libFuzzer flags in
# fuzz/<target>.options (one a line, such as a -max_len for large inputs); crashes land in
# build-fuzz/fuzz/artifacts/<target>/. FUZZ_ONLY, a grep pattern, picks the targets to run;
# BUILD_DIR picks the build tree and JOBS the build's parallelism (default: every core).
# Exits 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build_dir=${BUILD_DIR:-build-fuzz}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_all -j "${JOBS:-$(nproc)}"

status=0
while read -r target; do
  [ -n "$target" ] || continue
  if [ -n "${FUZZ_ONLY:-}" ] && ! grep -qE "$FUZZ_ONLY" <<<"$target"; then continue; fi
  corpus="$build_dir/fuzz/corpus/$target"
  artifacts="$build_dir/fuzz/artifacts/$target"
  log="$build_dir/fuzz/$target.log"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/${target}_corpus" ] && seeds=("fuzz/${target}_corpus")
  dictionary=()
  [ -f "fuzz/${target}.dict" ] && dictionary=("-dict=fuzz/${target}.dict")
  options=()
  [ -f "fuzz/${target}.options" ] && mapfile -t options < <(grep -v '^\s*\(#\|$\)' "fuzz/${target}.options")
  echo "fuzz: $target for ${seconds}s" >&2
  if "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${dictionary[@]}" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "fuzz: $target ok: ${runs:-?} runs, ${cov:-cov: ?}, corpus $(ls "$corpus" | wc -l) files" >&2
  else
    status=1
    echo "fuzz: $target FAILED; log $log, inputs in $artifacts" >&2
    tail -n 40 "$log" >&2
  fi
done <"$build_dir/fuzz/targets.txt"
exit "$status"
