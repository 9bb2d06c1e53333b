#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder (build/ unless named),
# checks that it carries no build paths and that lintian finds nothing at warning level or
# above, installs it with apt as a user would, checks the programs' hardening, the manual pages
# and the completion, registers the installed host system-wide for Chromium and asks doctor
# about it, checks that an upgrade keeps that registration and that purging the package removes
# it but keeps another installation's, and that nothing of the package is left. Then it builds
# the package twice more from the last commit, in two other folders, and checks the two are
# byte-identical. It changes the real system, so it runs only as root (CI runs as root on a
# throwaway machine) and skips otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

package=tessark-browser-bridge
if [[ $(id -u) -ne 0 ]]; then
  echo "package check skipped: it installs $package into this system, which needs root"
  exit 0
fi
build=$(realpath "${1:-build}")
source scripts/trust-checkout.sh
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
extension_manifest=$manifest_dir/com.zentravik.tessark.extension.json
# Removing the package removes every system-wide manifest of ours (the folders of the table in
# doc/registration.md), so none may be there before: they would not be this check's to remove.
for folder in /etc/opt/chrome /etc/chromium /etc/opt/edge /etc/opt/vivaldi /usr/lib/mozilla; do
  for name in com.zentravik.tessark com.zentravik.tessark.extension; do
    file=$folder/native-messaging-hosts/$name.json
    [[ -e $file ]] && fail "$file exists already: it is not this check's to replace or remove"
  done
done
manifest_dir_existed=false
[[ -d $manifest_dir ]] && manifest_dir_existed=true
# Another installation's registration, which removing the package must keep.
other_dir=/usr/lib/mozilla/native-messaging-hosts
other_manifest=$other_dir/com.zentravik.tessark.json
other_dir_missing=()
for folder in /usr/lib/mozilla "$other_dir"; do [[ -d $folder ]] || other_dir_missing=("$folder" "${other_dir_missing[@]}"); done
scratch=$(mktemp -d)

# Whatever goes wrong, the system is left as it was found.
clean_up() {
  set +e
  for name in com.zentravik.tessark com.zentravik.tessark.extension; do
    [[ -e $manifest_dir/$name.json ]] &&
      /usr/bin/tessark-native-host-setup unregister --system --browser chromium --name "$name" >/dev/null 2>&1
  done
  $manifest_dir_existed || rmdir "$manifest_dir" 2>/dev/null
  rm -f "$other_manifest"
  for folder in "${other_dir_missing[@]}"; do rmdir "$folder" 2>/dev/null; done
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

# The paths a program was built from say nothing to its users and make two builds differ.
no_build_paths() {
  local deb=$1 unpacked
  shift
  unpacked=$(mktemp -d -p "$scratch")
  dpkg-deb -R "$deb" "$unpacked"
  local path
  for path in "$@"; do
    if grep -rlF -- "$path" "$unpacked" >&2; then
      fail "${deb##*/} holds the build path $path in the files above"
    fi
  done
  rm -rf "$unpacked"
}
no_build_paths "$deb" "$PWD" "$build"

echo "-- lintian (anything at warning level or above fails the check)"
lintian --fail-on error,warning "$deb"

echo "-- install with apt"
# A package left by an interrupted run would make apt skip the same version.
installed && apt_get purge "$package"
apt_get install "$deb"
mapfile -t package_paths < <(dpkg-query -L "$package")
programs=(/usr/bin/TessarkNativeHost /usr/bin/TessarkExtension /usr/bin/tessark-native-host-setup
          /usr/libexec/tessark/tessark-url-launcher)
for program in "${programs[@]}"; do
  [[ -x $program ]] || fail "$program is not installed"
done
echo "-- hardening-check"
# Two of its findings cannot be had on Debian 12, so they are left out:
# - control-flow protection: the programs are compiled with -fcf-protection, but Debian 12's C
#   start files (Scrt1.o, crti.o, crtn.o) carry no IBT/SHSTK property, so the linker marks no
#   program, Debian's own (/bin/ls) included;
# - fortified functions: every call is built with _FORTIFY_SOURCE=2, but where the compiler
#   proves a call safe (a read into a buffer with sizeof that buffer) it calls the plain function,
#   and a program with only such calls shows "only unprotected functions found". The flags come
#   from one target for every program, so the one that makes a call fortify has to check
#   (TessarkExtension's snprintf) shows them at work.
hardening-check --nocfprotection --nofortify "${programs[@]}" ||
  fail "a program is built without some of Debian's hardening"
report=$(hardening-check --nocfprotection /usr/bin/TessarkExtension || true)
[[ $report == *"Fortify Source functions: yes"* ]] ||
  fail "TessarkExtension calls no fortified function: is _FORTIFY_SOURCE missing from the build?"
for page in TessarkNativeHost TessarkExtension tessark-native-host-setup; do
  [[ $(man -w "$page" 2>/dev/null) == /usr/share/man/man1/$page.1.gz ]] || fail "man finds no $page(1) in /usr/share/man"
done
# bash-completion loads a command's completion from this folder when it is first completed.
[[ -f /usr/share/bash-completion/completions/tessark-native-host-setup ]] ||
  fail "no bash completion in /usr/share/bash-completion/completions"
[[ -f /usr/share/doc/$package/copyright ]] || fail "no copyright file in /usr/share/doc/$package"
# GIO is loaded at run time, so the dependency on it is declared rather than found.
dpkg-query -W -f='${Depends}' "$package" | grep -q 'libglib2\.0-0' || fail "the package does not depend on libglib2.0-0"

echo "-- register and doctor from the installed paths"
/usr/bin/tessark-native-host-setup register --system --browser chromium --extension-id "$extension_id"
/usr/bin/tessark-native-host-setup register --system --browser chromium --extension-id "$extension_id" \
  --name com.zentravik.tessark.extension --host-path /usr/bin/TessarkExtension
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

echo "-- an upgrade keeps the system-wide registrations"
# Installing the same package again runs its prerm as for an upgrade.
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >/dev/null
for file in "$manifest" "$extension_manifest"; do
  [[ -e $file ]] || fail "reinstalling the package removed $file"
done

echo "-- purge removes them, keeps another installation's, and nothing else of the package is left"
mkdir -p "$other_dir"
printf '{"name":"com.zentravik.tessark","description":"another installation","path":"/opt/other/TessarkNativeHost","type":"stdio","allowed_extensions":["tessark@zentravik.com"]}\n' \
  >"$other_manifest"
apt_get purge "$package"
installed && fail "$package is still installed after purge"
for file in "$manifest" "$extension_manifest"; do
  [[ ! -e $file ]] || fail "purge left the system-wide manifest $file"
done
[[ -f $other_manifest ]] || fail "purge removed $other_manifest, which names another installation's program"
rm "$other_manifest"
left=()
for path in "${package_paths[@]}"; do
  [[ $path == "/." ]] && continue
  [[ -e $path || -L $path ]] || continue
  # A folder other packages still hold, such as /usr/bin, stays.
  [[ -d $path && ! -L $path ]] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done
((${#left[@]} == 0)) || fail "purge left: ${left[*]}"

echo "-- two builds of the last commit in different folders give the same package"
# Only the programs and what the package holds are built, two jobs at a time, to keep CI short.
# The folders differ in name and length, so a build path that leaks shows as a difference.
commit=$(git rev-parse HEAD)
[[ -z $(git status --porcelain --untracked-files=no) ]] ||
  echo "note: uncommitted changes are not part of this comparison, which builds $commit"
build_package_in() {
  local folder=$1
  git clone --quiet --no-hardlinks "$PWD" "$folder/source"
  git -C "$folder/source" checkout --quiet --detach "$commit"
  cmake -S "$folder/source" -B "$folder/build" -DTESSARK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$folder/build" -j2 >/dev/null
  (cd "$folder/build" && cpack -G DEB >/dev/null)
  local built=("$folder/build/$package"_*.deb)
  no_build_paths "${built[0]}" "$folder"
  echo "${built[0]}"
}
first=$(build_package_in "$scratch/one")
second=$(build_package_in "$scratch/the-second-build-folder")

# What differs, as far as plain tools tell: the archive members, the file lists, then the files.
explain_difference() {
  local a=$1 b=$2
  echo "ar members (mode owner size date name):"
  diff <(ar tv "$a") <(ar tv "$b") | sed 's/^/  /'
  echo "files in the package:"
  diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | sed 's/^/  /'
  mkdir "$scratch/a" "$scratch/b"
  dpkg-deb -R "$a" "$scratch/a"
  dpkg-deb -R "$b" "$scratch/b"
  echo "files whose contents differ:"
  diff -r --brief "$scratch/a" "$scratch/b" | sed 's/^/  /'
}
if ! cmp "$first" "$second"; then
  explain_difference "$first" "$second" >&2
  fail "two builds of $commit give different packages"
fi
echo "identical: $(sha256sum <"$first" | cut -d' ' -f1)"
echo "package check passed"
