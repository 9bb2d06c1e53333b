#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite twice: once as
# shipped, once under AddressSanitizer and UndefinedBehaviorSanitizer (every test, the ones that
# run the built programs as processes included). Then runs each fuzz target for a short while.
# The first run also drives the built programs from Debian's Chromium and Firefox through test
# extensions (tests/browser), checks the macOS layer against GNUstep's Foundation (tests/objc) and
# the Apple-target build (tests/apple-sdk), and builds and runs the suite once more against the
# releases of CLI11, GoogleTest and simdjson that a Mac gets from Homebrew (tests/homebrew), from
# their sources in ../shared/third-party beside the checkout; without them, those checks show as
# skipped, saying why.
#
# Run as root, it also builds the Debian package and checks it installs, works and purges
# cleanly, and then runs the fast part of the suite again from a fresh clone under /tmp as an
# ordinary user, so that neither where the checkout lies nor who runs it can matter unseen.
# Run as an ordinary user, it runs all that needs no root and names what it skipped.
#
#   scripts/test.sh          the whole suite
#   scripts/test.sh --fast   only the build and the first run, without browsers or GNUstep
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/trust-checkout.sh

fast=false
for option in "$@"; do
  case "$option" in
    --fast) fast=true ;;
    *) echo "$0: unknown option $option (known: --fast)" >&2; exit 2 ;;
  esac
done

skipped=()
as_root=false
[[ $(id -u) -eq 0 ]] && as_root=true

if $fast; then
  scripts/install-dependencies.sh --with-tests
  checks=(-DTESSARK_BROWSER_TESTS=OFF -DTESSARK_OBJC_CHECKS=OFF -DTESSARK_HOMEBREW_CHECKS=OFF)
  skipped+=("browser, GNUstep, Apple-target and Homebrew-version checks, sanitizers, fuzzing, the package check (--fast)")
else
  scripts/install-dependencies.sh --with-tests --with-browser --with-objc
  checks=(-DTESSARK_BROWSER_TESTS=ON -DTESSARK_OBJC_CHECKS=ON -DTESSARK_HOMEBREW_CHECKS=ON)
  if [[ ! -d ../shared/third-party ]]; then
    skipped+=("the checks against simdjson 4, the Apple-target build and link, and the suite against Homebrew's CLI11, GoogleTest and simdjson: no ../shared/third-party beside the checkout (ctest lists them as skipped)")
  fi
fi

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
jobs=$(nproc)

# The tests that skip themselves say why (most need root); ctest lists them as "Skipped".
echo "== build and test"
cmake -S . -B build -DTESSARK_WERROR="$werror" "${checks[@]}" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

report_skipped() {
  if ((${#skipped[@]})); then
    echo "== skipped"
    printf '  %s\n' "${skipped[@]}"
  fi
}
if $fast; then
  report_skipped
  exit 0
fi

if $as_root; then
  echo "== Debian package: build, lint, install, register, purge"
  scripts/package-check.sh build
else
  skipped+=("the Debian package check: it installs the package into this system, which needs root")
fi

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSARK_SANITIZE=ON -DTESSARK_WERROR="$werror" >/dev/null
cmake --build build-sanitize -j"$jobs"
# The programs under test hand their stderr to /dev/null by design, so a sanitizer finding must
# show in the exit status (86 is used by nothing else) and in a report file kept for the log.
reports=$(mktemp -d)
status=0
ASAN_OPTIONS="exitcode=86:log_path=$reports/asan:strict_string_checks=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="exitcode=86:halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600 || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports"
  cat "$reports"/*
  status=1
fi
rm -rf "$reports"

echo "== fuzz each target briefly"
scripts/fuzz.sh "${TESSARK_FUZZ_SECONDS:-20}" || status=1

if $as_root; then
  scripts/test-elsewhere.sh || status=1
else
  skipped+=("the fresh clone under /tmp run as another user: making that user's copy needs root")
fi
report_skipped
exit "$status"
