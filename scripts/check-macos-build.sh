#!/usr/bin/env bash
# Checks a macOS build as it would be shipped, on a Mac (the macOS workflow runs it):
#   - every program links only the system's libraries (/usr/lib, /System) dynamically: a hardened
#     program refuses any other library not signed with its own Team ID, and one pointing into
#     /opt/homebrew can't be shipped;
#   - every architecture of every program is built for the build's minimum macOS
#     (CMAKE_OSX_DEPLOYMENT_TARGET, the minos of LC_BUILD_VERSION), and is signed with the hardened
#     runtime, the signature verifying strictly;
#   - the extension bundle carries the web extension's manifest.json, its Info.plist is valid and
#     states that same minimum, and its signed entitlements are exactly ours (plus the app group,
#     when one is given).
# Every fault found is reported as an ::error:: line, and the script goes on to the next check.
# Usage: scripts/check-macos-build.sh <build folder> [app group]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 <build folder> [app group]" >&2
  exit 2
fi
build=$1
app_group=${2:-}
bundle="$build/extension/TessarkExtension.appex"
programs=("$build/host/TessarkNativeHost" "$bundle/Contents/MacOS/TessarkExtension"
          "$build/registration/tessark-native-host-setup")
status=0
fail() {
  echo "::error::$*"
  status=1
}

# What the build was configured for, not what it wrote: the checks below compare against it.
minimum=$(sed -n 's/^CMAKE_OSX_DEPLOYMENT_TARGET:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[[ -n $minimum ]] || fail "$build/CMakeCache.txt names no CMAKE_OSX_DEPLOYMENT_TARGET"
minos_wanted=$minimum
[[ $minimum == *.* ]] || minos_wanted=$minimum.0  # 15 is built as 15.0

for program in "${programs[@]}"; do
  if ! architectures=$(lipo -archs "$program") || [[ -z $architectures ]]; then
    fail "$program: lipo finds no architecture in it"
    continue
  fi
  # otool reads one slice of a universal program, the runner's, unless told which: a library that
  # only the other architecture links would pass unseen.
  for architecture in $architectures; do
    if ! libraries=$(otool -arch "$architecture" -L "$program"); then
      fail "$program ($architecture): otool can't read it"
      continue
    fi
    echo "$libraries"
    # Dependency lines are indented, below the program's own line.
    foreign=$(grep -E '^[[:space:]]' <<<"$libraries" | awk '{print $1}' | grep -vE '^(/usr/lib/|/System/)' || true)
    [[ -z $foreign ]] || fail "$program ($architecture) links libraries outside the system: $foreign"

    # LC_BUILD_VERSION's "minos 15.0": the oldest macOS this slice starts on.
    minos=$(otool -arch "$architecture" -l "$program" | awk '$1 == "cmd" {command = $2} command == "LC_BUILD_VERSION" && $1 == "minos" {print $2; exit}' || true)
    [[ $minos == "$minos_wanted" ]] || fail "$program ($architecture) is built for macOS ${minos:-unknown}, expected $minos_wanted"
  done
done

# codesign shows one slice of a universal program, the runner's, unless told which: every slice
# of every program is checked.
for signed in "$build/host/TessarkNativeHost" "$build/registration/tessark-native-host-setup" "$bundle"; do
  executable=$signed
  [[ $signed != "$bundle" ]] || executable="$bundle/Contents/MacOS/TessarkExtension"
  architectures=$(lipo -archs "$executable" 2>/dev/null || true)  # none: reported above
  for architecture in $architectures; do
    codesign --verify --strict --verbose=2 -a "$architecture" "$signed" ||
      fail "$signed ($architecture): the signature does not verify"
    details=$(codesign -d --verbose=2 -a "$architecture" "$signed" 2>&1 || true)
    grep -Eq '^CodeDirectory .*flags=.*[(,]runtime[),]' <<<"$details" ||
      fail "$signed ($architecture) is not signed with the hardened runtime"
  done
done

[[ -f $bundle/Contents/Resources/manifest.json ]] || fail "$bundle carries no web extension (Contents/Resources/manifest.json)"
plutil -lint "$bundle/Contents/Info.plist" || fail "$bundle/Contents/Info.plist is not a valid property list"
entitlements=$(mktemp)
trap 'rm -f "$entitlements"' EXIT
codesign -d --entitlements - --xml "$bundle" >"$entitlements" || fail "$bundle: codesign shows no entitlements"
group_arguments=()
[[ -z $app_group ]] || group_arguments=(--app-group "$app_group")
python3 "$(dirname "$0")/../tests/objc/check_info_plist.py" "$bundle/Contents/Info.plist" "$minimum" \
  ${group_arguments[@]+"${group_arguments[@]}"} --entitlements "$entitlements" ||
  fail "$bundle: Info.plist or entitlements are not as built"
exit $status
