#!/usr/bin/env bash
# Builds the libraries korvane.exe links (curl with Schannel, brotli, zstd, libyaml) for 64-bit
# Windows, static, from Debian's own source packages at the versions the Linux build uses, and
# prints the folder they are installed in. zlib comes built from libz-mingw-w64-dev.
# The folder lies outside the checkout, under ${XDG_CACHE_HOME:-$HOME/.cache}/korvane/windows-deps,
# named after the versions and this recipe, so that a later build reuses it.
# Nothing system-wide changes: the source entries, lists and downloads live in a private apt
# state folder beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/korvane/windows-deps"

# The Linux build's packages name the source versions.
source_version() {
    dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null ||
        { echo "$1 is not installed (scripts/install-deps.sh windows installs it)" >&2; exit 1; }
}
sources=(
    "$(source_version libcurl4-openssl-dev)"
    "$(source_version libbrotli-dev)"
    "$(source_version libzstd-dev)"
    "$(source_version libyaml-dev)"
)
recipe="$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)"
key="$(printf '%s_' "${sources[@]}" | tr '=+~:' '-___')$recipe"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
work="$(mktemp -d "$cache/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
log="$work/build.log"
fail() {
    tail -40 "$log" >&2 || true
    echo "windows-deps: $*" >&2
    exit 1
}

# A deb-src entry for every deb entry of the machine's own archive, in a private apt state.
apt="$cache/apt"
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
system_sources=(/etc/apt/sources.list.d/*.sources)
[ -e "${system_sources[0]}" ] || fail "no deb822 sources file in /etc/apt/sources.list.d to copy"
awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types: deb(\n|$)/ { sub(/Types: deb/, "Types: deb-src"); print }' \
    "${system_sources[@]}" >"$apt/sources/debian-src.sources"
apt_options=(-o "Dir::State=$apt/state" -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt/cache" -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources")
echo "windows-deps: fetching ${sources[*]}" >&2
(
    cd "$work"
    apt-get "${apt_options[@]}" -qq update &&
        apt-get "${apt_options[@]}" -qq source --download-only "${sources[@]}" &&
        for dsc in *.dsc; do dpkg-source -x "$dsc"; done
) >>"$log" 2>&1 || fail "fetching the source packages failed"

install="$work/prefix"
build() {  # build NAME SOURCE-DIR CMAKE-ARGS...
    local name="$1" source="$2"
    shift 2
    echo "windows-deps: building $name" >&2
    {
        cmake -S "$source" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DCMAKE_PREFIX_PATH="$install" \
            -DBUILD_SHARED_LIBS=OFF "$@" &&
            cmake --build "$work/build-$name" -j "$(nproc)" &&
            cmake --install "$work/build-$name"
    } >>"$log" 2>&1 || fail "building $name failed"
}
dir() { local d=("$work"/$1-*/); echo "${d[0]}"; }

build brotli "$(dir brotli)" -DBROTLI_DISABLE_TESTS=ON
# Only the static libraries are wanted; brotli 1.0.9 builds both and names the static ones apart.
rm -f "$install"/lib/libbrotli*.dll.a "$install"/bin/libbrotli*.dll
build zstd "$(dir libzstd)/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF
build yaml "$(dir libyaml)" -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
# HTTP and HTTPS only, over Windows' own TLS and certificate store; the content codings the
# program asks for. No default CA bundle: curl's build would otherwise take the build machine's
# Linux path (/etc/ssl/certs/ca-certificates.crt) as every transfer's trusted authorities.
build curl "$(dir curl)" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DBUILD_CURL_EXE=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_ALTSVC=ON \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON \
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DENABLE_MANUAL=OFF \
    -DCURL_ZLIB=ON -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DCURL_BROTLI=ON -DBROTLIDEC_LIBRARY="$install/lib/libbrotlidec-static.a" \
    -DBROTLICOMMON_LIBRARY="$install/lib/libbrotlicommon-static.a" -DBROTLI_INCLUDE_DIR="$install/include" \
    -DCURL_ZSTD=ON -DZstd_LIBRARY="$install/lib/libzstd.a" -DZstd_INCLUDE_DIR="$install/include"

touch "$install/.complete"
# Another build may have finished the same folder meanwhile; either copy is the same.
mv -T "$install" "$prefix" 2>/dev/null || [ -f "$prefix/.complete" ] || fail "could not move $install to $prefix"
echo "$prefix"
