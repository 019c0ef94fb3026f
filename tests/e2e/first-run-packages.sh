#!/usr/bin/env bash
# What the scripts install: a first scripts/run.sh asks for the packages korvane needs and none
# that only the tests need; a build with tests, and the test script, ask for those too.
# The scripts run from a copy of scripts/, against stand-ins for dpkg-query (which knows every
# package but the test-only ones below), apt-get and sudo (which record what they are asked)
# and cmake (which records the configuration and leaves a stand-in korvane behind).
# Usage: first-run-packages.sh KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN
set -euo pipefail

source_root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

test_only="googletest libgtest-dev wine fish zsh gnome-keyring hyperfine clang"
mkdir -p "$work/bin" "$work/root"
cp -r "$source_root/scripts" "$work/root/"
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
absent=" $test_only "
status=0
for name in "\$@"; do
  case "\$name" in -*) continue ;; esac
  if [[ "\$absent" == *" \$name "* ]]; then status=1; else echo "ii  \$name"; fi
done
exit "\$status"
EOF
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
[ "\$1" = install ] || exit 0
shift
echo "\$*" >>"$work/installed"
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake"
if [ "\$1" = --build ]; then
  printf '#!/bin/sh\necho "korvane ran with \$*"\n' >"\$2/korvane"
  chmod +x "\$2/korvane"
  exit 0
fi
# -S SOURCE -B DIR ...: the cache keeps what the arguments set.
mkdir -p "\$4"
for arg in "\$@"; do
  case "\$arg" in -DKORVANE_TESTS=*) echo "KORVANE_TESTS:BOOL=\${arg#*=}" >>"\$4/CMakeCache.txt" ;; esac
done
touch "\$4/CMakeCache.txt"
EOF
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

asked() { cat "$work/installed" 2>/dev/null || true; }
forget() { rm -f "$work/installed" "$work/cmake"; }

# The first run of a new user: the program's packages are present, the tests' are not.
out="$("$work/root/scripts/run.sh" --version)" || fail "run.sh ended with $?"
[ "$out" = "korvane ran with --version" ] || fail "run.sh did not run korvane: $out"
[ -z "$(asked)" ] || fail "the first run installed test packages: $(asked)"
grep -q -- "-DKORVANE_TESTS=OFF" "$work/cmake" || fail "the first build was configured with tests: $(cat "$work/cmake")"

# Once build/ exists, run.sh keeps its configuration, and a build without tests needs no more.
forget
"$work/root/scripts/run.sh" >/dev/null
grep -q -- "-DKORVANE_TESTS" "$work/cmake" && fail "run.sh changed the configuration of build/: $(cat "$work/cmake")"
[ -z "$(asked)" ] || fail "the second run installed test packages: $(asked)"

# A build with tests, and the sets of the tests, benchmarks and fuzzing, ask for their packages.
while IFS='|' read -r call wanted; do
  forget
  # shellcheck disable=SC2086  # the call is split into its words on purpose
  (cd "$work/root" && ./$call >/dev/null) || fail "$call ended with $?"
  for package in $wanted; do
    [[ " $(asked) " == *" $package "* ]] || fail "$call did not install $package: $(asked)"
  done
done <<EOF
scripts/build.sh $work/with-tests|googletest libgtest-dev wine fish zsh gnome-keyring
scripts/build.sh $work/on -DKORVANE_TESTS=ON|googletest libgtest-dev wine fish zsh gnome-keyring
scripts/install-deps.sh test|googletest libgtest-dev wine fish zsh gnome-keyring
scripts/install-deps.sh bench|hyperfine
scripts/install-deps.sh fuzz|clang
EOF
forget
"$work/root/scripts/build.sh" "$work/off" -DKORVANE_TESTS=OFF >/dev/null
[ -z "$(asked)" ] || fail "a build without tests installed test packages: $(asked)"

echo "PASS: first-run-packages"
