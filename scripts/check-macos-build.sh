#!/usr/bin/env bash
# Checks a macOS build as it would be shipped, on a Mac (the macOS workflow runs it):
#   - every program links only the system's libraries (/usr/lib, /System) dynamically: a hardened
#     program refuses any other library not signed with its own Team ID, and one pointing into
#     /opt/homebrew can't be shipped;
#   - every program is signed with the hardened runtime and the signature verifies strictly;
#   - the extension bundle carries the web extension's manifest.json, its Info.plist is valid and
#     its signed entitlements are exactly ours (plus the app group, when one is given).
# Usage: scripts/check-macos-build.sh <build folder> [app group]
set -euo pipefail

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

for program in "${programs[@]}"; do
  otool -L "$program"
  # Dependency lines are indented; a universal program has one header line per architecture.
  foreign=$(otool -L "$program" | grep -E '^[[:space:]]' | awk '{print $1}' | grep -vE '^(/usr/lib/|/System/)' || true)
  [[ -z $foreign ]] || fail "$program links libraries outside the system: $foreign"
done

for signed in "$build/host/TessarkNativeHost" "$build/registration/tessark-native-host-setup" "$bundle"; do
  codesign --verify --strict --verbose=2 "$signed" || fail "$signed: the signature does not verify"
  details=$(codesign -d --verbose=2 "$signed" 2>&1 || true)
  grep -Eq '^CodeDirectory .*flags=.*[(,]runtime[),]' <<<"$details" || fail "$signed is not signed with the hardened runtime"
done

[[ -f $bundle/Contents/Resources/manifest.json ]] || fail "$bundle carries no web extension (Contents/Resources/manifest.json)"
plutil -lint "$bundle/Contents/Info.plist" || fail "$bundle/Contents/Info.plist is not a valid property list"
entitlements=$(mktemp)
codesign -d --entitlements - --xml "$bundle" >"$entitlements"
group_arguments=()
[[ -z $app_group ]] || group_arguments=(--app-group "$app_group")
python3 "$(dirname "$0")/../tests/objc/check_info_plist.py" "$bundle/Contents/Info.plist" \
  "$(/usr/libexec/PlistBuddy -c 'Print :LSMinimumSystemVersion' "$bundle/Contents/Info.plist")" \
  ${group_arguments[@]+"${group_arguments[@]}"} --entitlements "$entitlements" || fail "$bundle: Info.plist or entitlements are not as built"
rm -f "$entitlements"
exit $status
