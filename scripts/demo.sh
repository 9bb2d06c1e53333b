#!/usr/bin/env bash
# Builds the native-messaging host and walks it through what a browser does: one framed request
# per run, the framed reply printed readably. The capture is handed to a demo tessark:// handler
# registered for this run only, which shows the URL it received and the staged page.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DTESSARK_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target TessarkNativeHost >/dev/null
host="$PWD/build-demo/host/TessarkNativeHost"

work=$(mktemp -d)
snapshot=/tmp/com.zentravik.tessark-viewports.json
wrote_snapshot=""
cleanup() {
  rm -rf "$work"
  [[ -z "$wrote_snapshot" ]] || rm -f "$snapshot"
}
trap cleanup EXIT

# A tessark:// handler of our own, registered as the desktop registers one, in private XDG dirs.
mkdir -p "$work/data/applications" "$work/config" "$work/tmp"
cat >"$work/demo-handler.sh" <<HANDLER
#!/bin/sh
printf '%s\n' "\$1" >> "$work/received"
HANDLER
chmod +x "$work/demo-handler.sh"
printf '[Desktop Entry]\nType=Application\nName=Tessark demo\nExec=%s %%u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n' \
  "$work/demo-handler.sh" >"$work/data/applications/tessark-demo.desktop"
printf '[Default Applications]\nx-scheme-handler/tessark=tessark-demo.desktop\n' >"$work/config/mimeapps.list"

# The screenshot application normally writes this; the demo provides one only when none is there.
if [[ ! -e "$snapshot" ]]; then
  printf '[{"name":"Desktop","width":1440,"height":900},{"name":"Max phone","width":430,"height":932}]' >"$snapshot"
  wrote_snapshot=yes
fi

frame() {
  local body="$1" n
  n=$(printf '%s' "$body" | wc -c)
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))"
  printf '%s' "$body"
}

send() {
  local title="$1" body="$2" status=0
  echo "== $title"
  echo "   request: $body"
  frame "$body" | env XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$work/none" \
    DBUS_SESSION_BUS_ADDRESS=disabled: TMPDIR="$work/tmp" "$host" chrome-extension://demo/ >"$work/reply" || status=$?
  echo "   reply (exit status $status): $(tail -c +5 "$work/reply")"
}

send "viewport presets" '{"action":"getViewports"}'
send "an action the host does not know" '{"action":"reload"}'
send "a capture without a page address" '{"action":"capture","html":"<p>hi</p>"}'
send "a request that is not JSON" 'hello'
send "a capture" '{"action":"capture","url":"https://example.com/pricing?plan=pro&seats=5","title":"Pricing — Example","fullPage":true,"scrollY":1280.6,"viewports":[{"name":"Desktop","width":1440,"height":900},{"name":"Max phone","width":430,"height":932}],"html":"<!doctype html>\n<h1 class=\"hero\">Pricing — café</h1>"}'

for _ in $(seq 50); do [[ -s "$work/received" ]] && break; sleep 0.1; done
url=$(head -n 1 "$work/received" 2>/dev/null || true)
echo "== what the demo handler received"
echo "   url: $url"
staged=$(printf '%s' "$url" | sed -n 's/.*[?&]htmlFile=\([^&]*\).*/\1/p')
if [[ -n "$staged" ]]; then
  echo "   staged DOM file: $staged ($(stat -c '%s bytes, mode %a' "$staged"))"
  echo "   its content:"
  sed 's/^/     | /' "$staged"
  echo
fi
echo "== the host's log (/tmp/tessark-extension.log), last lines"
tail -n 3 /tmp/tessark-extension.log | sed 's/^/   /'
