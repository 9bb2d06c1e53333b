#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages only. Safe to run again:
# the package lists are refreshed only when something is missing.
# help2man makes a manual page from the setup command's help at build time.
#   --with-tests  also what the test suite needs (dbus-daemon: a private session bus that starts a
#                 D-Bus-activatable handler; bash-completion, to run the setup command's completion)
#   --with-fuzz   also what scripts/fuzz.sh needs (clang with libFuzzer and the sanitizer runtimes)
#   --with-bench  also what bench/run.sh needs (hyperfine for timings, GNU time for peak memory)
#   --with-package  also what scripts/package-check.sh needs (dpkg-shlibdeps for CPack, lintian,
#                 hardening-check from devscripts)
#   --with-browser  also what the browser tests need: Debian's headless-capable Chromium and
#                   Firefox ESR, zip for the Firefox test add-on, Node.js and npm (Playwright
#                   itself comes from tests/browser's lock file)
#   --with-objc   also what checking the macOS layer needs (TESSARK_OBJC_CHECKS): clang, GNUstep's
#                 Foundation with GCC's Objective-C runtime headers, Python for the plist check,
#                 and for the Apple-target compile and link (tests/apple-sdk) clang 16 with
#                 libc++ 16 (simdjson 4 needs it; it replaces Debian's libc++ 14, the two conflict),
#                 ld64.lld and LLVM's Mach-O tools (llvm-lipo, llvm-otool, llvm-nm, llvm-objdump)
set -euo pipefail

packages=(build-essential cmake pkg-config libsimdjson-dev libglib2.0-dev libcli11-dev help2man)
for option in "$@"; do
  case "$option" in
    --with-tests) packages+=(googletest libgtest-dev dbus-daemon bash-completion) ;;
    --with-fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --with-bench) packages+=(hyperfine time) ;;
    --with-package) packages+=(dpkg-dev lintian devscripts) ;;
    --with-objc)
      packages+=(clang libgnustep-base-dev gnustep-make libobjc-12-dev python3
                 clang-16 libc++-16-dev libc++abi-16-dev lld-16 llvm-16)
      ;;
    --with-browser)
      packages+=(chromium firefox-esr zip)
      # Node.js may come from elsewhere than Debian (with npm inside it): only add what's absent.
      command -v node >/dev/null || packages+=(nodejs)
      command -v npm >/dev/null || packages+=(npm)
      ;;
    *) echo "$0: ignoring unknown option $option" >&2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]})) || exit 0
if [[ $(id -u) -ne 0 ]]; then
  # apt needs root; rather than fail inside it (or wait at a password prompt), say what to do.
  echo "$0: these Debian packages are missing: ${missing[*]}" >&2
  echo "$0: install them as root, then run this again:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
