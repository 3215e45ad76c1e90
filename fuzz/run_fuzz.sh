#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each for SECONDS
# (default 60), one after the other, starting from its seed corpus. The
# fuzzers work on a copy of the corpus in a temporary folder, so the committed
# corpus does not grow. A crashing input is kept in the build folder's
# fuzz-artifacts/ and the script fails once every target has run.
#
#   fuzz/run_fuzz.sh [SECONDS]
#
# KORVALEN_FUZZ_BUILD  build folder (default: build-fuzz in the source tree)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${KORVALEN_FUZZ_BUILD:-build-fuzz}

CXX=clang++ cmake -S . -B "$build" -DKORVALEN_FUZZ=ON -DKORVALEN_TESTS=OFF -DKORVALEN_BENCH=OFF
cmake --build "$build" -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

failed=0
run() {  # target corpus [dictionary]
  local target=$1 corpus=$2 dict=${3:+-dict=fuzz/$3}
  cp -r "fuzz/corpus/$corpus" "$work/$corpus"
  echo "== $target: ${seconds}s from fuzz/corpus/$corpus ($(ls "$work/$corpus" | wc -l) seeds)"
  if ! "$build/fuzz/$target" "$work/$corpus" $dict -max_total_time="$seconds" \
      -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" 2>"$work/$target.log"; then
    failed=1
    echo "!! $target found a fault; input kept in $artifacts/:"
    grep -E '^\*\*\* |^==[0-9]+==ERROR|SUMMARY|Test unit written|^artifact_prefix' "$work/$target.log" || tail -n 40 "$work/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^#[0-9]+.*DONE' "$work/$target.log" || true
}

run korvalen_fuzz program program.dict
run korvalen_decoder_fuzz decoder decoder.dict
run korvalen_command_line_fuzz command_line command_line.dict
run korvalen_painter_fuzz painter
exit $failed
