#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for the given number of seconds (default 20), growing a corpus under build-fuzz/.
#   scripts/fuzz.sh [seconds] [target...]
# Run it for as long as you like: the corpus is kept between runs. A failing input is saved as
# build-fuzz/crash-*; turn each into a regression test before fixing it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true
scripts/install-dependencies.sh --with-fuzz

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARK_FUZZ=ON -DTESSARK_BUILD_TESTS=OFF >/dev/null
targets=("$@")
((${#targets[@]})) || targets=(read_message_fuzzer viewports_snapshot_fuzzer capture_url_fuzzer handle_capture_fuzzer extension_handler_fuzzer)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

summary=()
status=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  seeds=(fuzz/seeds/json)
  [[ -d "fuzz/seeds/$target" ]] && seeds+=("fuzz/seeds/$target")
  log="build-fuzz/$target.log"
  echo "== $target for ${seconds}s"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -dict=fuzz/json.dict -rss_limit_mb=4096 \
      -max_len=65536 -timeout=30 -artifact_prefix="build-fuzz/" -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    tail -n 60 "$log"
  fi
  runs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -n 1 || true)
  summary+=("$target: ${runs:-failed}")
done
echo "== fuzzing summary"
printf '   %s\n' "${summary[@]}"
exit "$status"
