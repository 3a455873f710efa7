#!/bin/bash
# The command line of both programs, run as a user would: --help and --version on standard output with
# exit code 0, an unknown option as one line on standard error that points to --help with code 2, and --export in
# a folder without a log as one line on standard error with code 2 and no file written.
#
# Usage: cmdline.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Runs a program with arguments in $WORK: sets out, err and code.
run() {
    out=$(cd "$WORK" && "$BUILD/$1" "${@:2}" 2>"$WORK/err" </dev/null)
    code=$?
    err=$(cat "$WORK/err")
}

for prog in keylog qralog; do
    [ -x "$BUILD/$prog" ] || fail "$BUILD/$prog is not built"
    run $prog --version
    [ "$code" = 0 ] && [ "$out" = "$prog 1.0" ] && [ -z "$err" ] || fail "$prog --version: $code \"$out\" \"$err\""

    run $prog --help
    [ "$code" = 0 ] && [ -z "$err" ] || fail "$prog --help: $code \"$err\""
    for text in "usage: $prog [--export | --init | --help | --version]" "--export" "--init" "--version" "current folder" \
                ".cbr" ".adi" "Environment:" "TZ"; do
        grep -qF -- "$text" <<<"$out" || fail "$prog --help does not tell \"$text\": $out"
    done

    run $prog --frobnicate
    [ "$code" = 2 ] && [ -z "$out" ] || fail "$prog --frobnicate: $code \"$out\""
    [ "$err" = "$prog: unknown option \"--frobnicate\" (try --help)" ] || fail "$prog --frobnicate said: $err"
    run $prog -x
    [ "$code" = 2 ] && [ -z "$out" ] && [ "$err" = "$prog: unknown option \"-x\" (try --help)" ] || fail "$prog -x: $code \"$err\""

    for option in --export --init --help --version; do
        run $prog $option extra
        [ "$code" = 2 ] && [ -z "$out" ] && [ "$err" = "$prog: $option takes nothing after it: \"extra\" (try --help)" ] \
            || fail "$prog $option extra: $code \"$err\""
    done
    ls "$WORK" | grep -qv '^err$' && fail "$prog with a wrong option left files: $(ls "$WORK")"

    run $prog --export
    [ "$code" = 2 ] && [ -z "$out" ] && [ "$(wc -l <<<"$err")" = 1 ] || fail "$prog --export without settings: $code \"$out\" \"$err\""
done

# The settings name a call whose log is missing: the reason names the log.
printf 'QQ1ABC\r\n111\r\n1001\r\n13\r\n1\r\n' >"$WORK/Vel_Brod.ini"
run keylog --export
[ "$code" = 2 ] && [ "$err" = "keylog: cannot read the log QQ1ABC.all (No such file or directory)" ] || fail "keylog --export without a log: $code \"$err\""
printf 'QQ1ABC\r\n1\r\n001\r\n' >"$WORK/ZOR.ini"
run qralog --export
[ "$code" = 2 ] && [ "$err" = "qralog: cannot read the log QQ1ABC.all (No such file or directory)" ] || fail "qralog --export without a log: $code \"$err\""
# A log that cannot be read (a directory in its place) is one line and code 2 too.
mkdir "$WORK/QQ1ABC.all"
run keylog --export
[ "$code" = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -qF "QQ1ABC.all" <<<"$err" || fail "keylog --export on a directory: $code \"$err\""
run qralog --export
[ "$code" = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -qF "QQ1ABC.all" <<<"$err" || fail "qralog --export on a directory: $code \"$err\""
ls "$WORK" | grep -q -e '\.cbr$' -e '\.adi$' && fail "a failed export left a file"
echo "PASS"
