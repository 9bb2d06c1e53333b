#!/usr/bin/env bash
# Runs the fast part of the suite (scripts/test.sh --fast) from a fresh clone of the committed
# HEAD under /tmp, as an ordinary user (nobody unless TESSARK_TEST_USER names another), with a
# home of its own. A test that depends on where the checkout lies, or on being root, fails here
# even when it passes in the developer's own tree. Needs root, to hand the clone to that user.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/trust-checkout.sh

user=${TESSARK_TEST_USER:-nobody}
if [[ $(id -u) -ne 0 ]]; then
  echo "$0: needs root, to make a clone that $user owns" >&2
  exit 1
fi
if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "$0: not a git checkout; nothing to clone" >&2
  exit 1
fi
group=$(id -gn "$user")

place=$(mktemp -d /tmp/tessark-elsewhere-XXXXXX)
trap 'rm -rf "$place"' EXIT
echo "== the fast suite from a fresh clone in $place/tessark, as $user (committed HEAD $(git rev-parse --short HEAD))"
git clone --quiet --no-hardlinks . "$place/tessark"
git -C "$place/tessark" checkout --quiet --detach "$(git rev-parse HEAD)"
mkdir "$place/home"
chown -R "$user:$group" "$place"
chmod 0755 "$place"

# A plain environment, as a login would give; CI is passed on so that warnings stay errors.
runuser -u "$user" -- env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$place/home" LANG=C.UTF-8 \
  CI="${CI:-}" USER="$user" LOGNAME="$user" bash "$place/tessark/scripts/test.sh" --fast
