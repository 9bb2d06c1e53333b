#!/usr/bin/env bash
# Runs the tests that start processes (hosts, launchers, session buses, handlers) several times
# in a row, twice as many at once as there are cores, beside busy loops on every core, and says
# how many runs failed and which tests failed in them. A test that passes or fails with the
# machine's load shows here long before it trips CI. Not part of the test command: it takes a
# while.
#
#   scripts/stress-tests.sh [--runs N] [--burners-per-core N] [--all]
#     --runs N              how many runs in a row (default 3)
#     --burners-per-core N  busy loops per core beside the tests (default 2)
#     --all                 the whole first suite, not only the tests that start processes
#
# Uses the build folder of scripts/test.sh (build/), configured and built here if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/trust-checkout.sh

runs=3
burners_per_core=2
selection=(-L starts_processes)
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --burners-per-core) burners_per_core=$2; shift 2 ;;
    --all) selection=(); shift ;;
    *) echo "$0: unknown option $1 (known: --runs N, --burners-per-core N, --all)" >&2; exit 2 ;;
  esac
done

cores=$(nproc)
if [[ ! -f build/CTestTestfile.cmake ]]; then
  cmake -S . -B build -DTESSARK_BROWSER_TESTS=OFF -DTESSARK_OBJC_CHECKS=OFF >/dev/null
fi
cmake --build build -j"$cores"

burners=()
stop_burners() { ((${#burners[@]})) && kill "${burners[@]}" 2>/dev/null; wait 2>/dev/null || true; }
trap stop_burners EXIT
for ((i = 0; i < cores * burners_per_core; i++)); do
  (while :; do :; done) &
  burners+=($!)
done
echo "== $((cores * burners_per_core)) busy loops on $cores cores; $runs runs of ctest -j$((cores * 2))"

logs=$(mktemp -d)
failed_runs=0
for ((run = 1; run <= runs; run++)); do
  log="$logs/run-$run.log"
  if ctest --test-dir build "${selection[@]}" -j"$((cores * 2))" --timeout 600 --output-on-failure >"$log" 2>&1; then
    echo "run $run: passed ($(grep -Eo '[0-9]+ tests failed out of [0-9]+|100% tests passed.*' "$log" | head -1))"
  else
    failed_runs=$((failed_runs + 1))
    echo "run $run: FAILED, log kept in $log"
    # ctest lists the failed tests after this line, one a line.
    sed -n '/The following tests FAILED:/,$p' "$log" | tail -n +2 | sed 's/^/  /'
  fi
done

echo "== $failed_runs of $runs runs failed"
if ((failed_runs == 0)); then
  rm -rf "$logs"
  exit 0
fi
echo "== the failed tests, with how many runs each failed in"
cat "$logs"/run-*.log | sed -n '/The following tests FAILED:/,/^Errors while running/p' |
  grep -E '^\s+[0-9]+ - ' | sed -E 's/^\s+[0-9]+ - ([^ ]+).*/\1/' | sort | uniq -c | sort -rn
exit 1
