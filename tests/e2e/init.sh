#!/bin/bash
# --init of both programs, run as a user would: in an empty folder it writes the sample lists byte for
# byte as demo/ has them and names each; in a folder with a hand-edited Texts.lst (and a folder or a
# dangling link where a list would go) it keeps them as they are and says so; in a folder it may not
# write into it says so in one line on standard error and ends with code 1, leaving nothing behind.
# A first start after --init shows no NOT FOUND notice (checked in tmux).
#
# Usage: init.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
DEMO=$(cd "$(dirname "$0")/../../demo" && pwd)
WORK=$(mktemp -d)
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Runs a program with arguments in a folder: sets out, err and code.
run_in() {
    local dir=$1 prog=$2
    shift 2
    out=$(cd "$dir" && "$BUILD/$prog" "$@" 2>"$WORK/err" </dev/null)
    code=$?
    err=$(cat "$WORK/err")
}

# The samples of each program.
declare -A LISTS=([keylog]="Points.lst Stns.lst Texts.lst" [qralog]="Stns.lst")

for prog in keylog qralog; do
    # An empty folder: every list written, each named, bytes as in demo/.
    dir="$WORK/empty-$prog"
    mkdir "$dir"
    run_in "$dir" $prog --init
    [ "$code" = 0 ] && [ -z "$err" ] || fail "$prog --init in an empty folder: $code \"$err\""
    expected=""
    for f in ${LISTS[$prog]}; do
        cmp -s "$dir/$f" "$DEMO/$f" || fail "$prog --init wrote $f unlike demo/$f"
        expected+="$prog: $f written"$'\n'
    done
    [ "$out"$'\n' = "$expected" ] || fail "$prog --init said: $out"
    [ "$(ls "$dir" | tr '\n' ' ')" = "${LISTS[$prog]} " ] || fail "$prog --init wrote more: $(ls "$dir")"

    # Again in the same folder: nothing changes, each list is named as kept.
    run_in "$dir" $prog --init
    [ "$code" = 0 ] || fail "$prog --init a second time ended with $code"
    for f in ${LISTS[$prog]}; do
        grep -qxF "$prog: $f kept: there is one already" <<<"$out" || fail "$prog --init again did not name $f: $out"
    done
done

# A hand-edited Texts.lst (LF ends, a line of its own) is kept byte for byte; the others are written.
dir="$WORK/edited"
mkdir "$dir"
printf 'F1:  CQ QQ1ABC TEST\nmy own line\n' >"$dir/Texts.lst"
cp "$dir/Texts.lst" "$WORK/Texts.orig"
run_in "$dir" keylog --init
[ "$code" = 0 ] && [ -z "$err" ] || fail "keylog --init beside an edited Texts.lst: $code \"$err\""
cmp -s "$dir/Texts.lst" "$WORK/Texts.orig" || fail "keylog --init changed the edited Texts.lst"
[ "$out" = "keylog: Points.lst written
keylog: Stns.lst written
keylog: Texts.lst kept: there is one already" ] || fail "keylog --init beside an edited Texts.lst said: $out"
cmp -s "$dir/Points.lst" "$DEMO/Points.lst" && cmp -s "$dir/Stns.lst" "$DEMO/Stns.lst" || fail "keylog --init wrote the others wrong"

# A folder and a link to nothing in a list's place are kept too: nothing is written through the link.
dir="$WORK/odd"
mkdir -p "$dir/Points.lst"
ln -s "$WORK/nowhere" "$dir/Stns.lst"
run_in "$dir" keylog --init
[ "$code" = 0 ] || fail "keylog --init beside a folder and a dangling link: $code \"$err\""
grep -qxF "keylog: Points.lst kept: there is one already" <<<"$out" || fail "the folder was not kept: $out"
grep -qxF "keylog: Stns.lst kept: there is one already" <<<"$out" || fail "the link was not kept: $out"
[ -e "$WORK/nowhere" ] && fail "keylog --init wrote through a dangling link"
cmp -s "$dir/Texts.lst" "$DEMO/Texts.lst" || fail "keylog --init did not write Texts.lst beside them"

# A folder the user may not write into: one line on standard error, code 1, no file left.
dir="$WORK/locked"
mkdir "$dir"
chmod 555 "$dir"
as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || fail "setpriv is needed to run this test as root"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
for prog in keylog qralog; do
    out=$(cd "$dir" && "${as_user[@]}" "$BUILD/$prog" --init 2>"$WORK/err" </dev/null)
    code=$?
    err=$(cat "$WORK/err")
    [ "$code" = 1 ] || fail "$prog --init in a locked folder ended with $code ($out / $err)"
    first=${LISTS[$prog]%% *}
    [ "$err" = "$prog: cannot write $first (Permission denied)" ] || fail "$prog --init in a locked folder said: $err"
    [ -z "$(ls -A "$dir")" ] || fail "$prog --init left files in a locked folder: $(ls -A "$dir")"
done

# The first start in a folder set up with --init: no NOT FOUND notice on the way to the call.
[ -n "$NO_TMUX" ] && { echo "PASS"; exit 0; }
command -v tmux >/dev/null || fail "tmux is not installed"
# The screens of keylog's first start in a folder, up to the key after the memory screen.
first_screens() {
    local dir=$1 sock="$WORK/tmux.sock" seen="" i
    tmux -S "$sock" new-session -d -x 80 -y 25 -c "$dir" "env TERM=xterm $BUILD/keylog" || fail "tmux did not start"
    for i in $(seq 1 50); do
        sleep 0.1
        seen=$(tmux -S "$sock" capture-pane -p 2>/dev/null)
        grep -q "Any key" <<<"$seen" && break
    done
    tmux -S "$sock" send-keys Enter
    sleep 0.5
    seen+=$(tmux -S "$sock" capture-pane -p 2>/dev/null)
    tmux -S "$sock" kill-server 2>/dev/null
    grep -q "Any key" <<<"$seen" || fail "keylog did not start in tmux: $seen"
    echo "$seen"
}
mkdir "$WORK/bare" "$WORK/first"
grep -q "NOT FOUND" <<<"$(first_screens "$WORK/bare")" || fail "a bare folder shows no NOT FOUND notice"
(cd "$WORK/first" && "$BUILD/keylog" --init >/dev/null) || fail "keylog --init failed"
seen=$(first_screens "$WORK/first")
grep -q "NOT FOUND" <<<"$seen" && fail "a folder set up with --init still shows a NOT FOUND notice: $seen"
echo "PASS"
