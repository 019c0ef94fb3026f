#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing:
#   build    building and running korvane (the set scripts/run.sh needs)
#   test     the unit and end-to-end tests, and the benchmarks built beside them
#   bench    the whole-process benchmarks in bench/
#   fuzz     the libFuzzer targets
#   tsan     the ThreadSanitizer build
#   windows  the Windows build (the Linux packages name the sources it builds)
# Usage: scripts/install-deps.sh SET...
# Idempotent: one look at the package database when everything is present.
set -euo pipefail

declare -A sets=(
  [build]="cmake g++ make pkg-config python3 unicode-data libyaml-dev libcurl4-openssl-dev ca-certificates libsecret-1-0"
  [test]="googletest libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
          zlib1g-dev libbrotli-dev libzstd-dev libssl-dev openssl
          libsecret-tools gnome-keyring dbus python3 python3-yaml zsh fish bash-completion
          g++-mingw-w64-x86-64-posix wine wine64"
  [bench]="hyperfine jq curl gcc bsdextrautils time python3"
  [fuzz]="clang libclang-rt-14-dev"
  [tsan]="libtsan2"
  [windows]="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev libbrotli-dev libzstd-dev libyaml-dev"
)

[ $# -gt 0 ] || { echo "usage: $0 SET... (sets: ${!sets[*]})" >&2; exit 2; }
packages=()
for set in "$@"; do
  [ -n "${sets[$set]:-}" ] || { echo "$0: no package set '$set' (sets: ${!sets[*]})" >&2; exit 2; }
  # shellcheck disable=SC2206  # the names hold no white space or pattern characters
  packages+=(${sets[$set]})
done

# Names dpkg does not know at all are missing too (dpkg-query then ends with 1).
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true; } |
  sed -n 's/^ii *//p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
