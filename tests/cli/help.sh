#!/usr/bin/env bash
# Every tolvane-cli command is checked against what it declares: COMMAND --help shows the usage
# that --help lists; an unknown option, an option without its value, a missing argument or one
# too many end it with exit code 2 and one line on standard error, before anything is read.
set -u
cli="$1"
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work="$tmp/work"
mkdir "$work"
check() { # name, expected, actual
    if [ "$2" != "$3" ]; then
        printf '%s:\n  expected %s\n  got      %s\n' "$1" "$2" "$3"
        fail=1
    fi
}
# Runs the cli in $work with empty standard input; sets out, err and rc.
run() {
    (cd "$work" && "$cli" "$@" </dev/null >"$tmp/.out" 2>"$tmp/.err"); rc=$?
    out=$(cat "$tmp/.out"); err=$(grep -v '^QStandardPaths:' "$tmp/.err")
}
# A refusal: exit code 2, nothing on standard output, one line that starts "tolvane-cli: ".
refused() { # name, expected error line (or a prefix ending in '*')
    check "$1: exit code" 2 "$rc"
    check "$1: standard output" "" "$out"
    check "$1: error lines" 1 "$(printf '%s\n' "$err" | wc -l)"
    case "$err" in $2) ;; *) check "$1: error" "$2" "$err" ;; esac
}

run --help
check "--help exit code" 0 "$rc"
# The usage lines of the commands: the indented lines under "Commands:" that are not summaries.
usages=$(printf '%s\n' "$out" | sed -n '/^Commands:/,$p' | grep -E '^  [a-z]')
[ "$(printf '%s\n' "$usages" | wc -l)" -ge 20 ] || { echo "--help lists too few commands: $usages"; fail=1; }

while IFS= read -r line; do
    usage=${line#  }
    name=${usage%% *}
    run "$name" --help
    check "$name --help: exit code" 0 "$rc"
    check "$name --help: usage" "Usage: tolvane-cli $usage" "$(printf '%s\n' "$out" | head -n 1)"
    printf '%s\n' "$out" | grep -qE '^  --help +show this text$' || { echo "$name --help lacks --help: $out"; fail=1; }
    # Every option in the usage is described.
    for option in $(printf '%s\n' "$usage" | grep -oE -- '--[a-z-]+'); do
        printf '%s\n' "$out" | grep -qE -- "^  $option( [A-Z]+)? +[^ ]" || { echo "$name --help does not describe $option"; fail=1; }
    done

    if [ "$name" = search-key ]; then
        continue # its arguments are texts: see below
    fi
    run "$name" --no-such-option
    refused "$name --no-such-option" "tolvane-cli: unknown option 'no-such-option'; usage: $usage"
    # Too few arguments: every command whose usage starts with an argument needs it.
    words=${usage#"$name"}
    case "$words" in
        " "[A-Z]*) run "$name"; refused "$name without arguments" "tolvane-cli: usage: $usage" ;;
    esac
    # Too many: a command that takes no list takes no more than its arguments.
    case "$usage" in
        *...*) ;;
        *) run "$name" a b c d e; refused "$name with too many arguments" "tolvane-cli: usage: $usage" ;;
    esac
    [ -z "$(ls -A "$work")" ] || { echo "$name wrote files on a usage error: $(ls -A "$work")"; fail=1; rm -rf "${work:?}"/*; }
done <<<"$usages"

# Options take their value after a space or '='; one that needs a value and has none, or a
# switch given a value, is refused.
out=$(printf 'a\tb\n1\t2\n' | "$cli" paste-table --key-column=b)
check "--key-column=b" '{"columns":["a","b"],"rows":[{"a":"1","b":"2","关键词":"2|2|2"}]}' "$out"
out=$(printf 'a\tb\n1\t2\n' | "$cli" paste-table --key-column b)
check "--key-column b" '{"columns":["a","b"],"rows":[{"a":"1","b":"2","关键词":"2|2|2"}]}' "$out"
run paste-table --key-column
refused "option without its value" "tolvane-cli: missing value after '--key-column'; usage: paste-table *"
run table-to-json --compact=yes
refused "switch with a value" "tolvane-cli: unexpected value after '--compact'; usage: table-to-json *"
# A required option.
run split-sheet in.xlsx out.xlsx --header-row 2
refused "split-sheet without --match" "tolvane-cli: usage: split-sheet IN.xlsx OUT.xlsx --match TITLE [--header-row N]"
# Combinations the command checks itself.
run rename-sheets in.xlsx names.tsv --list
refused "rename-sheets --list with a list" "tolvane-cli: usage: rename-sheets *"
run fill-docx t.docx d.xlsx out.docx --name-column 姓名
refused "--name-column alone" "tolvane-cli: --name-column goes with --one-per-record; usage: fill-docx *"

# search-key takes any text, one that looks like an option too.
run search-key -x --help=1 张三
check "search-key texts with dashes" "$(printf '%s\n' '-x|-x|-x' '--help=1|--help=1|--help=1' '张三|zhangsan|zs')" "$out"
run search-key
refused "search-key without a text" "tolvane-cli: usage: search-key TEXT..."

run no-such-command
refused "unknown command" "tolvane-cli: unknown command 'no-such-command'; see --help"
exit $fail
