#!/usr/bin/env bash
# The completion scripts in the real shells: each one parses, and the bash one completes
# when bash-completion drives it as it would at a prompt.
# Usage: completion-shells.sh KORVANE_BIN UNIT_TESTS_BIN E2E_TESTS_BIN
set -euo pipefail

korvane="$1"
for tool in zsh fish; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh test installs it)"; exit 1; }
done
bash_completion=/usr/share/bash-completion/bash_completion
[ -r "$bash_completion" ] || { echo "FAIL: bash-completion is missing (scripts/install-deps.sh test installs it)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"
fail() { echo "FAIL: $*"; exit 1; }

for shell in bash zsh fish pwsh; do
    "$korvane" completion "$shell" >"$work/korvane.$shell" || fail "completion $shell exited with $?"
done
bash -n "$work/korvane.bash" || fail "bash rejects the bash script"
zsh -n "$work/korvane.zsh" || fail "zsh rejects the zsh script"
fish --no-execute "$work/korvane.fish" || fail "fish rejects the fish script"

# The top-level commands, as the program lists them.
top_level="$("$korvane" commands --md --columns path | sed -n 's/^| \([^ ]*\) |$/\1/p' | grep -v -e '^Path$' -e '^---$' | paste -sd' ')"
[ -n "$top_level" ] || fail "no top-level commands listed"

# Completes the words of a line the way bash does at a prompt; prints the candidates.
complete_line() {
    bash --norc --noprofile -c '
        source "$1"; source "$2"; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _korvane_completion korvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        echo "${COMPREPLY[*]}"' complete "$bash_completion" "$work/korvane.bash" "$@"
}

expect() {
    local got
    got="$(complete_line "${@:2}")"
    [ "$got" = "$1" ] || fail "completing '${*:2}': expected '$1', got '$got'"
}

expect "$top_level" korvane ""
expect "customer" korvane cus
expect "completion commands" korvane com
expect "--page --page-size" korvane customer list --pa
expect "--api-key --endpoint --output --columns --verbose --no-color --quiet --yes --limit --page --page-size --all-pages --file" korvane customer ""

# The parser's own completion of a partial line names a group's sub-commands.
suggested="$("$korvane" '[suggest]' customer '' | grep -v '^-' | paste -sd' ')"
[ "$suggested" = "create delete find get list update" ] || fail "[suggest] customer: got '$suggested'"

# zsh and fish take the same command names; fish knows them as subcommand completions.
fish_names="$(fish --no-config -c "source $work/korvane.fish; complete -C 'korvane '" | cut -f1 | grep -v '^-' | paste -sd' ')"
for name in $top_level; do
    case " $fish_names " in *" $name "*) ;; *) fail "fish does not complete '$name' (got '$fish_names')" ;; esac
done
# Loaded the way the README tells: bash from its start-up file, zsh from a folder on fpath
# before compinit, fish from its completions folder; each then knows korvane.
export PATH="$(dirname "$korvane"):$PATH"
bash --norc --noprofile -c 'source "$1"; source <(korvane completion bash); complete -p korvane' \
    bash "$bash_completion" | grep -q -- "-F _korvane_completion korvane$" || fail "bash did not load the script"
mkdir -p "$work/.zfunc" "$work/.config/fish/completions"
korvane completion zsh >"$work/.zfunc/_korvane"
loaded="$(zsh -f -c 'fpath=(~/.zfunc $fpath); autoload -Uz compinit && compinit -u; print -r -- ${_comps[korvane]}')"
[ "$loaded" = _korvane ] || fail "zsh did not load the script from fpath: '$loaded'"
korvane completion fish >"$work/.config/fish/completions/korvane.fish"
[ "$(env -u XDG_CONFIG_HOME fish -c "complete -C 'korvane cus'" | cut -f1)" = customer ] ||
    fail "fish did not load the script from its completions folder"
echo "PASS"
