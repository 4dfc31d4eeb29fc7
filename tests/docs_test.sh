#!/usr/bin/env bash
# The man pages become pages that pandoc, groff and man take without a word, each titled,
# versioned and named as the package installs it; every relative link of the Markdown
# documents reaches a file. Usage: docs_test.sh SOURCE_DIR VERSION
set -uo pipefail
root=$1
version=$2
failed=0
fail() {
    echo "$*" >&2
    failed=1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
pages=("$root"/docs/man/*.1.md)
[ ${#pages[@]} -gt 0 ] || {
    echo "no man pages in $root/docs/man" >&2
    exit 1
}
for md in "${pages[@]}"; do
    name=$(basename "$md" .1.md)
    page="$work/$name.1"
    if ! pandoc -s -t man "$md" -o "$page" 2>"$work/said" || [ -s "$work/said" ]; then
        fail "$name: pandoc: $(cat "$work/said")"
        continue
    fi
    title=$(grep -m 1 '^\.TH ' "$page")
    [[ $title == ".TH \"${name^^}\" \"1\" "* ]] ||
        fail "$name: the title line '$title' is not ${name^^}, section 1"
    [[ $title == *" \"rangeconv $version\" \"rangeconv manual\"" ]] ||
        fail "$name: the title line '$title' does not name rangeconv $version and the manual"
    # whatis and lintian read the NAME section as "NAME - what it does".
    whatis=$(lexgrog "$page" 2>&1)
    [[ $whatis == "$page: \"$name - "?* ]] || fail "$name: NAME section reads as $whatis"
    groff -man -ww -z "$page" 2>"$work/said"
    [ -s "$work/said" ] && fail "$name: groff: $(cat "$work/said")"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/said"
    [ -s "$work/said" ] && fail "$name: man: $(cat "$work/said")"
    # Pandoc's smart punctuation makes a bare "--" an en dash: options belong in backticks.
    grep -n -F -e '\[en]' -e '\[em]' "$page" >"$work/said" &&
        fail "$name: a dash from a bare '--' or '---': $(cat "$work/said")"
done

documents=("$root"/README.md "$root"/docs/*.md "$root"/docs/man/*.md)
for md in "${documents[@]}"; do
    dir=$(dirname "$md")
    # Inline links and images: ](target), the target up to a blank, ")" or "#".
    while IFS= read -r target; do
        case $target in
        http://* | https://* | mailto:* | "") continue ;;
        esac
        [ -e "$dir/$target" ] || fail "${md#"$root"/}: the link to '$target' reaches no file"
    done < <(grep -o '](\([^)# ]*\)' "$md" | sed 's/^](//')
done

exit $failed
