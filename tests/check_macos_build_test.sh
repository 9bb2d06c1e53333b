#!/usr/bin/env bash
# scripts/check-macos-build.sh, run here against a stand-in build folder and stand-ins for Apple's
# otool, lipo, codesign and plutil on PATH, which answer as a universal, hardened build would
# unless a case tells one of them to show a fault. Each fault must end in a failure with its
# ::error:: line, and the checks after it must still run.
# Usage: check_macos_build_test.sh <cmake>
set -euo pipefail

cmake=$1
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../scripts/check-macos-build.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# TEST STAND-INS for Apple's tools, steered by FAKE_* variables.
tools="$scratch/bin"
mkdir -p "$tools"
cat >"$tools/otool" <<'EOF'
#!/usr/bin/env bash
# otool -arch <architecture> -L|-l <program>; without -arch, Apple's otool reads the runner's slice.
[[ $1 == -arch ]] || set -- -arch arm64 "$@"
if [[ $3 == -L ]]; then
  printf '%s (architecture %s):\n\t/usr/lib/libSystem.B.dylib (compatibility version 1.0.0)\n' "$4" "$2"
  foreign_variable="FAKE_FOREIGN_$2"
  [[ -z ${!foreign_variable:-} ]] || printf '\t%s (compatibility version 1.0.0)\n' "${!foreign_variable}"
  exit 0
fi
minos_variable="FAKE_MINOS_$2"
printf 'Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos %s\n      sdk 15.2\n' \
  "${!minos_variable:-15.0}"
EOF
cat >"$tools/lipo" <<'EOF'
#!/usr/bin/env bash
echo "x86_64 arm64"
EOF
cat >"$tools/codesign" <<'EOF'
#!/usr/bin/env bash
architecture=""
for ((i = 1; i <= $#; i++)); do
  [[ ${!i} != -a ]] || { j=$((i + 1)); architecture=${!j}; }
done
case "$1" in
  --verify) [[ $architecture != "${FAKE_UNVERIFIED:-}" ]] ;;
  -d)
    if [[ $2 == --entitlements ]]; then
      [[ -z ${FAKE_NO_ENTITLEMENTS:-} ]] || exit 1
      cat "$FAKE_ENTITLEMENTS"
    elif [[ $architecture == "${FAKE_NO_RUNTIME:-}" ]]; then
      echo "CodeDirectory v=20400 size=500 flags=0x2(adhoc) hashes=10+2 location=embedded" >&2
    else
      echo "CodeDirectory v=20500 size=500 flags=0x10002(adhoc,runtime) hashes=10+2 location=embedded" >&2
    fi ;;
esac
EOF
printf '#!/bin/sh\nexit 0\n' >"$tools/plutil"
chmod +x "$tools"/*

# A stand-in build folder, configured for macOS 15.0, its bundle's Info.plist made as the build
# makes it (for the minimum named).
make_build() {
  local build=$1 plist_minimum=$2
  mkdir -p "$build/host" "$build/registration" "$build/extension/TessarkExtension.appex/Contents/"{MacOS,Resources}
  echo "CMAKE_OSX_DEPLOYMENT_TARGET:STRING=15.0" >"$build/CMakeCache.txt"
  touch "$build/host/TessarkNativeHost" "$build/registration/tessark-native-host-setup" \
        "$build/extension/TessarkExtension.appex/Contents/MacOS/TessarkExtension"
  echo '{}' >"$build/extension/TessarkExtension.appex/Contents/Resources/manifest.json"
  "$cmake" -DGROUP= -DOUTPUT_DIR="$build/generated" -DSIGNING_IDENTIFIER=com.zentravik.tessark.Extension \
           -DVERSION=1.0 -DDEPLOYMENT_TARGET="$plist_minimum" -P "$here/objc/generate_bundle_files.cmake"
  cp "$build/generated/TessarkExtension-Info.plist" "$build/extension/TessarkExtension.appex/Contents/Info.plist"
}
make_build "$scratch/build" 15.0
make_build "$scratch/build-14" 14.0
export FAKE_ENTITLEMENTS="$here/../extension/TessarkExtension.entitlements"

failures=0
# name | build | FAKE_* settings | expected ::error:: texts (empty: passes)
while IFS='|' read -r name build settings expected; do
  output=$(env PATH="$tools:$PATH" ${settings:+"$settings"} bash "$script" "$scratch/$build" 2>&1) && status=0 || status=$?
  errors=$(grep -c '^::error::' <<<"$output" || true)
  if [[ -z $expected ]]; then
    ok=$([[ $status == 0 && $errors == 0 ]] && echo yes || echo no)
  else
    ok=yes
    [[ $status == 1 ]] || ok=no
    # Several texts, separated by " && ", must all be there.
    while read -r text; do
      grep -qF -- "::error::" <<<"$(grep -F -- "$text" <<<"$output")" || ok=no
    done <<<"${expected// && /$'\n'}"
  fi
  if [[ $ok == yes ]]; then
    echo "ok    $name"
  else
    echo "FAIL  $name: status $status, expected ${expected:-success}"
    echo "$output"
    failures=$((failures + 1))
  fi
done <<'CASES'
a universal, hardened build|build||
one slice built for an older macOS|build|FAKE_MINOS_x86_64=14.0|TessarkNativeHost (x86_64) is built for macOS 14.0, expected 15.0
one slice without the hardened runtime|build|FAKE_NO_RUNTIME=x86_64|TessarkNativeHost (x86_64) is not signed with the hardened runtime
one slice whose signature does not verify|build|FAKE_UNVERIFIED=arm64|(arm64): the signature does not verify
a bundle stating another minimum|build-14||Info.plist or entitlements are not as built
no entitlements shown, and the checks after it still run|build|FAKE_NO_ENTITLEMENTS=1|codesign shows no entitlements && Info.plist or entitlements are not as built
a library from Homebrew|build|FAKE_FOREIGN_arm64=/opt/homebrew/lib/libsimdjson.dylib|TessarkNativeHost (arm64) links libraries outside the system: /opt/homebrew/lib/libsimdjson.dylib
a library from Homebrew in the Intel slice alone|build|FAKE_FOREIGN_x86_64=/usr/local/lib/libsimdjson.dylib|TessarkNativeHost (x86_64) links libraries outside the system: /usr/local/lib/libsimdjson.dylib
CASES
exit $((failures > 0))
