#!/usr/bin/env bash
# Installs the Debian packages that building and testing korvane need.
# Idempotent: returns at once when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libfyaml-dev libicu-dev
  libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbrotli-dev libzstd-dev libssl-dev openssl
  libsecret-1-0 libsecret-tools gnome-keyring dbus
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libyaml-dev dpkg-dev wine wine64
  python3 python3-yaml
  zsh fish bash-completion hyperfine
  clang libclang-rt-14-dev libtsan2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
