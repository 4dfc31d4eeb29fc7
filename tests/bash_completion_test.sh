#!/usr/bin/env bash
# The bash completion against the converter it completes: every command it offers is one of
# `rangeconv --help`'s and the reverse, every option it offers for a command is one the
# converter takes for that command, and every option of the help is offered somewhere.
# Usage: bash_completion_test.sh RANGECONV_BINARY COMPLETION_SCRIPT
set -uo pipefail

rangeconv=$1 script=$2
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0
library=/usr/share/bash-completion/bash_completion
[ -f "$library" ] || { echo "FAIL: no $library (install bash-completion)" >&2; exit 1; }
# shellcheck disable=SC1090
source "$library"
# shellcheck disable=SC1090
source "$script"

# What the completion offers for the words given, the last one being completed.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _rangeconv
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

help=$("$rangeconv" --help) || { echo "FAIL: $rangeconv --help exits $?" >&2; exit 1; }
help_commands=$(sed -nE 's/^(usage:)? +rangeconv ([a-z]+) .*/\2/p' <<<"$help" | sort -u)
help_options=$(grep -oE '^  (-[a-z], )?--?[a-z-]+' <<<"$help" | sed -E 's/^ +//; s/^-[a-z], //' |
    sort -u)
[ -n "$help_commands" ] && [ -n "$help_options" ] || { echo "FAIL: no commands or options in the help" >&2; exit 1; }

offered_commands=$(complete_words rangeconv "" | grep -v '^-')
[ "$offered_commands" = "$help_commands" ] ||
    fail "commands offered: $(echo $offered_commands); in the help: $(echo $help_commands)"

offered_anywhere=$(complete_words rangeconv "" | grep '^-')
for command in $help_commands; do
    options=$(complete_words rangeconv "$command" -)
    [ -n "$options" ] || fail "no options offered for $command"
    offered_anywhere+=$'\n'$options
    for option in $options; do
        # An option the command does not take is refused before any input is looked at.
        message=$("$rangeconv" "$command" "$option" 2>&1 </dev/null)
        case $message in
        *"unknown option"* | *"is not valid for command"*)
            fail "$command $option is offered: $(head -n 1 <<<"$message")" ;;
        esac
    done
done
offered_anywhere=$(sort -u <<<"$offered_anywhere")
for option in $help_options; do
    grep -qxF -- "$option" <<<"$offered_anywhere" || fail "$option of the help is offered for no command"
done

# Values with a fixed set of choices.
check_values() {
    local expected=$1
    shift
    local got
    got=$(complete_words "$@" | tr '\n' ' ')
    [ "$got" = "$expected" ] || fail "rangeconv ${*:2}: offered '$got', expected '$expected'"
}
check_values "flat geodesic " rangeconv stats --projection ""
check_values "geojson " rangeconv survey --as g
check_values "geojson kml out range stats svg " rangeconv survey --as ""
exit "$failed"
