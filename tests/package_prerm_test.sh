#!/usr/bin/env bash
# The Debian package's prerm, run as dpkg runs it, against the real system-wide manifest folders
# of a private mount namespace: /etc and /usr are overlays whose changes go to a tmpfs, so the
# machine's own folders are neither read nor changed. The package's programs (this build's) are
# put where the package installs them. On removal the prerm takes away the manifests naming
# them, and keeps those of another installation (one under /usr/local, one under /opt) and a
# file it did not write, without failing; it never runs a setup tool that PATH finds first. An
# upgrade keeps everything. Needs root, unshare and overlayfs; skips (77) without them.
#   package_prerm_test.sh PRERM SETUP_TOOL HOST EXTENSION PACKAGE_BIN_DIR
set -euo pipefail
prerm=$1 setup_tool=$2 host=$3 extension=$4 bin_dir=$5

skip() {
  echo "skipped: $*"
  exit 77
}
if [[ -z ${TESSARK_PRERM_TEST_SCRATCH:-} ]]; then
  [[ $(id -u) -eq 0 ]] || skip "needs root to mount over the system-wide manifest folders, in a namespace of its own"
  command -v unshare >/dev/null || skip "needs unshare (Debian: util-linux)"
  scratch=$(mktemp -d)
  trap 'rmdir "$scratch"' EXIT
  # Everything mounted inside goes when the namespace's last process ends.
  status=0
  unshare --mount --propagation private env TESSARK_PRERM_TEST_SCRATCH="$scratch" bash "$0" "$@" || status=$?
  exit "$status"
fi

scratch=$TESSARK_PRERM_TEST_SCRATCH
mount -t tmpfs tessark-prerm-test "$scratch" || skip "cannot mount a tmpfs in a private mount namespace"
[[ $bin_dir == /usr/* ]] || { echo "the package's programs are expected under /usr, not in $bin_dir"; exit 1; }
for top in /etc /usr; do
  mkdir -p "$scratch/upper$top" "$scratch/work$top"
  mount -t overlay tessark-prerm-test -o "lowerdir=$top,upperdir=$scratch/upper$top,workdir=$scratch/work$top" "$top" ||
    skip "cannot mount an overlay over $top (no overlayfs?)"
done

# The folders of doc/registration.md's table, emptied: whatever the machine has there is not seen.
folders=(/etc/opt/chrome /etc/chromium /etc/opt/edge /etc/opt/vivaldi /usr/lib/mozilla)
for folder in "${folders[@]}"; do
  mkdir -p "$folder/native-messaging-hosts"
  mount -t tmpfs tessark-prerm-test "$folder/native-messaging-hosts"
done

# The package's programs, as installed.
install -m 755 "$setup_tool" "$bin_dir/tessark-native-host-setup"
install -m 755 "$host" "$bin_dir/TessarkNativeHost"
install -m 755 "$extension" "$bin_dir/TessarkExtension"
# Another installation: its programs under /usr/local, with a setup tool that PATH finds first
# and that only marks being run.
mkdir -p /usr/local/bin
install -m 755 "$host" /usr/local/bin/TessarkNativeHost
install -m 755 "$extension" /usr/local/bin/TessarkExtension
ran_mark=$scratch/other-setup-tool-ran
printf '#!/bin/sh\ntouch %s\n' "$ran_mark" >/usr/local/bin/tessark-native-host-setup
chmod 755 /usr/local/bin/tessark-native-host-setup

chromium_id=abcdefghijklmnopabcdefghijklmnop
firefox_id=tessark@zentravik.com
register() { "$bin_dir/tessark-native-host-setup" register --system --extension-id "$chromium_id" "$@" >/dev/null; }
# The package's own, for every browser and both host names.
register --extension-id "$firefox_id"
register --extension-id "$firefox_id" --name com.zentravik.tessark.extension --host-path "$bin_dir/TessarkExtension"
# On a merged /usr, the package's program also by the name a user may give it: its manifest names
# the package's program all the same.
if [[ $bin_dir == /usr/bin && $(readlink -f /bin) == /usr/bin ]]; then
  register --browser chromium --host-path /bin/TessarkNativeHost
fi
# Then the other installation's take the place of some of them.
register --browser edge --host-path /usr/local/bin/TessarkNativeHost
register --browser chromium --name com.zentravik.tessark.extension --host-path /usr/local/bin/TessarkExtension
printf '{"name":"com.zentravik.tessark","path":"/opt/other/TessarkNativeHost","type":"stdio","allowed_extensions":["%s"]}\n' \
  "$firefox_id" >/usr/lib/mozilla/native-messaging-hosts/com.zentravik.tessark.json
# And a file under our name that no registration wrote.
printf '{"name":"com.zentravik.tessark","path":"/usr/bin/something-else"}\n' \
  >/etc/opt/vivaldi/native-messaging-hosts/com.zentravik.tessark.json

kept=(/etc/opt/edge/native-messaging-hosts/com.zentravik.tessark.json
      /etc/chromium/native-messaging-hosts/com.zentravik.tessark.extension.json
      /usr/lib/mozilla/native-messaging-hosts/com.zentravik.tessark.json
      /etc/opt/vivaldi/native-messaging-hosts/com.zentravik.tessark.json)
removed=(/etc/opt/chrome/native-messaging-hosts/com.zentravik.tessark.json
         /etc/opt/chrome/native-messaging-hosts/com.zentravik.tessark.extension.json
         /etc/chromium/native-messaging-hosts/com.zentravik.tessark.json
         /etc/opt/edge/native-messaging-hosts/com.zentravik.tessark.extension.json
         /etc/opt/vivaldi/native-messaging-hosts/com.zentravik.tessark.extension.json
         /usr/lib/mozilla/native-messaging-hosts/com.zentravik.tessark.extension.json)
for file in "${kept[@]}"; do cp "$file" "$scratch/before-${file//\//_}"; done
manifests() { find "${folders[@]/%//native-messaging-hosts}" -type f | sort; }
all_before=$(manifests)
[[ $(wc -l <<<"$all_before") -eq $((${#kept[@]} + ${#removed[@]})) ]] || {
  echo "the registrations to start from are not as expected:"
  echo "$all_before"
  exit 1
}

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
# As dpkg runs maintainer scripts: PATH with /usr/local first, no HOME.
run_prerm() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$prerm" "$@" >"$scratch/output" 2>&1
}
same_as_before() {
  local file
  for file in "${kept[@]}"; do
    cmp -s "$file" "$scratch/before-${file//\//_}" 2>/dev/null || { echo "  gone or changed: $file"; return 1; }
  done
}
none_left() {
  local file
  for file in "${removed[@]}"; do [[ ! -e $file ]] || { echo "  left: $file"; return 1; }; done
}
not_in_output() { ! grep -qF -- "$1" "$scratch/output" || { sed 's/^/  output: /' "$scratch/output"; return 1; }; }
output_has() { grep -qF -- "$1" "$scratch/output" || { sed 's/^/  output: /' "$scratch/output"; return 1; }; }

check "the prerm of an upgrade succeeds" run_prerm upgrade 0.1.0
check "an upgrade keeps every manifest" test "$(manifests)" = "$all_before"

check "the prerm of a removal succeeds though a file under our name was left" run_prerm remove
check "removal takes every manifest that names the package's programs" none_left
check "removal keeps the other installation's manifests and the file it did not write, unchanged" same_as_before
check "removal says which manifest it kept for naming another program" \
  output_has "Kept /etc/opt/edge/native-messaging-hosts/com.zentravik.tessark.json (Microsoft Edge): it names another program, /usr/local/bin/TessarkNativeHost"
check "removal never runs the setup tool that PATH finds first" test ! -e "$ran_mark"
check "removal names no browser it had nothing to remove for" not_in_output "Nothing registered"

rm "$bin_dir/tessark-native-host-setup"
check "the prerm of a removal succeeds when the setup tool is already gone" run_prerm remove

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "the prerm removes only the package's own registrations"
