#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite twice: once as
# shipped, once under AddressSanitizer and UndefinedBehaviorSanitizer (every test, the ones that
# run the built programs as processes included). Then runs each fuzz target for a short while.
# The first run also drives the built programs from Debian's Chromium through a test extension
# (tests/browser), checks the macOS layer against GNUstep's Foundation (tests/objc), and builds
# the Debian package and checks it installs, works and purges cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh --with-tests --with-browser --with-objc

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -DTESSARK_WERROR="$werror" -DTESSARK_BROWSER_TESTS=ON -DTESSARK_OBJC_CHECKS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

echo "== Debian package: build, lint, install, register, purge (as root only)"
scripts/package-check.sh build

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSARK_SANITIZE=ON -DTESSARK_WERROR="$werror" >/dev/null
cmake --build build-sanitize -j"$jobs"
# The programs under test hand their stderr to /dev/null by design, so a sanitizer finding must
# show in the exit status (86 is used by nothing else) and in a report file kept for the log.
reports=$(mktemp -d)
export ASAN_OPTIONS="exitcode=86:log_path=$reports/asan:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="exitcode=86:halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600 || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports"
  cat "$reports"/*
  status=1
fi
rm -rf "$reports"

echo "== fuzz each target briefly"
scripts/fuzz.sh "${TESSARK_FUZZ_SECONDS:-20}" || status=1
exit "$status"
