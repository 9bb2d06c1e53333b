#!/usr/bin/env bash
# Builds the Debian package from a configured build folder (build/ unless named), has lintian
# look for errors in it, installs it with apt as a user would, registers the installed host
# system-wide for Chromium and asks doctor about it, removes that registration, purges the
# package and checks that nothing of the package is left. It changes the real system, so it runs
# only as root (CI runs as root on a throwaway machine) and skips otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

package=tessark-browser-bridge
if [[ $(id -u) -ne 0 ]]; then
  echo "package check skipped: it installs $package into this system, which needs root"
  exit 0
fi
build=$(realpath "${1:-build}")
scripts/install-dependencies.sh --with-package

fail() {
  echo "package check: $*" >&2
  exit 1
}
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@" >/dev/null; }
installed() { [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == "install ok installed" ]]; }

extension_id=abcdefghijklmnopabcdefghijklmnop
manifest_dir=/etc/chromium/native-messaging-hosts
manifest=$manifest_dir/com.zentravik.tessark.json
[[ -e $manifest ]] && fail "$manifest exists already: it is not this check's to replace"
manifest_dir_existed=false
[[ -d $manifest_dir ]] && manifest_dir_existed=true
scratch=$(mktemp -d)

# Whatever goes wrong, the system is left as it was found.
clean_up() {
  set +e
  [[ -e $manifest ]] && /usr/bin/tessark-native-host-setup unregister --system --browser chromium >/dev/null 2>&1
  $manifest_dir_existed || rmdir "$manifest_dir" 2>/dev/null
  installed && apt_get purge "$package"
  rm -rf "$scratch"
}
trap clean_up EXIT

echo "-- build the package"
rm -f "$build/$package"_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build/$package"_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one ${package}_<version>_<arch>.deb in $build"
deb=${debs[0]}
echo "${deb##*/}"

echo "-- lintian (errors fail the check; warnings are listed in the README)"
lintian --fail-on error "$deb"

echo "-- install with apt"
# A package left by an interrupted run would make apt skip the same version.
installed && apt_get purge "$package"
apt_get install "$deb"
mapfile -t package_paths < <(dpkg-query -L "$package")
for program in /usr/bin/TessarkNativeHost /usr/bin/TessarkExtension /usr/bin/tessark-native-host-setup \
               /usr/libexec/tessark/tessark-url-launcher; do
  [[ -x $program ]] || fail "$program is not installed"
done
[[ -f /usr/share/doc/$package/copyright ]] || fail "no copyright file in /usr/share/doc/$package"
# GIO is loaded at run time, so the dependency on it is declared rather than found.
dpkg-query -W -f='${Depends}' "$package" | grep -q 'libglib2\.0-0' || fail "the package does not depend on libglib2.0-0"

echo "-- register, doctor and unregister from the installed paths"
/usr/bin/tessark-native-host-setup register --system --browser chromium --extension-id "$extension_id"
# The writer may escape "/" as "\/".
tr -d '\\' <"$manifest" | grep -q '"path": *"/usr/bin/TessarkNativeHost"' || fail "$manifest does not name /usr/bin/TessarkNativeHost"
# doctor also wants an application for tessark:// URLs: a stand-in, in private XDG folders.
mkdir -p "$scratch/data/applications" "$scratch/config" "$scratch/system"
printf '[Desktop Entry]\nType=Application\nName=Tessark stand-in\nExec=/bin/true %%u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n' \
  >"$scratch/data/applications/tessark-stand-in.desktop"
printf '[Default Applications]\nx-scheme-handler/tessark=tessark-stand-in.desktop\n' >"$scratch/config/mimeapps.list"
env XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_DIRS="$scratch/system" \
  XDG_CONFIG_DIRS="$scratch/system" DBUS_SESSION_BUS_ADDRESS=disabled: GIO_USE_VFS=local \
  /usr/bin/tessark-native-host-setup doctor --system --browser chromium --extension-id "$extension_id" ||
  fail "doctor finds the installed registration unhealthy"
/usr/bin/tessark-native-host-setup unregister --system --browser chromium
[[ ! -e $manifest ]] || fail "unregister left $manifest"

echo "-- purge, and look for anything left"
apt_get purge "$package"
installed && fail "$package is still installed after purge"
left=()
for path in "${package_paths[@]}"; do
  [[ $path == "/." ]] && continue
  [[ -e $path || -L $path ]] || continue
  # A folder other packages still hold, such as /usr/bin, stays.
  [[ -d $path && ! -L $path ]] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done
((${#left[@]} == 0)) || fail "purge left: ${left[*]}"
echo "package check passed"
