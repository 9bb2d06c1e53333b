#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages only. Safe to run again:
# the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(build-essential cmake pkg-config libsimdjson-dev libglib2.0-dev)
if [[ "${1:-}" == "--with-tests" ]]; then
  packages+=(googletest libgtest-dev)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
