#!/bin/bash
# make install into a DESTDIR puts every file where the manual pages and the README say, the
# installed programs run from there (--version, and --init in an empty folder writes the lists the
# share folder holds), and make uninstall removes every file it installed.
#
# Usage: install.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DEST="$WORK/dest"
PREFIX=/usr/local
make -s -C "$SRC" install BUILD="$BUILD" DESTDIR="$DEST" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "make install failed"; }

# Each installed file, where the manual pages and the README name it.
root="$DEST$PREFIX"
expected=(
    bin/keylog bin/qralog
    share/man/man1/keylog.1 share/man/man1/qralog.1
    share/keylog/Points.lst share/keylog/Stns.lst share/keylog/Texts.lst share/keylog/Cabrillo.hdr
    share/doc/keylog/README.md
)
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "make install did not install $PREFIX/$f: $(cd "$DEST" && find . -type f)"
done
[ "$(cd "$DEST" && find . -type f | wc -l)" = "${#expected[@]}" ] || fail "make install put more files: $(cd "$DEST" && find . -type f)"
for prog in keylog qralog; do
    [ -x "$root/bin/$prog" ] || fail "$prog is not executable"
    cmp -s "$root/share/man/man1/$prog.1" "$SRC/man/$prog.1" || fail "the installed $prog.1 is not the manual page"
    # The manual page names the share folder of a make install and the README.
    grep -qF "$PREFIX/share/keylog/" "$root/share/man/man1/$prog.1" || fail "$prog.1 does not name $PREFIX/share/keylog/"
    grep -qF "/share/doc/keylog/README.md" "$root/share/man/man1/$prog.1" || fail "$prog.1 does not name the README"
done
for f in Points.lst Stns.lst Texts.lst Cabrillo.hdr; do
    cmp -s "$root/share/keylog/$f" "$SRC/demo/$f" || fail "the installed $f is not the sample"
done
cmp -s "$root/share/doc/keylog/README.md" "$SRC/README.md" || fail "the installed README is not README.md"
# The README's Install section names the same places.
for f in bin/keylog share/man/man1 share/keylog share/doc/keylog; do
    grep -qF "$PREFIX/$f" "$SRC/README.md" || fail "README.md does not name $PREFIX/$f"
done

# The installed programs run from there: --version, and --init writes what the share folder holds.
for prog in keylog qralog; do
    [ "$("$root/bin/$prog" --version)" = "$prog 1.0" ] || fail "the installed $prog --version"
    mkdir "$WORK/$prog"
    (cd "$WORK/$prog" && "$root/bin/$prog" --init >/dev/null) || fail "the installed $prog --init failed"
    for f in $(ls "$WORK/$prog"); do
        cmp -s "$WORK/$prog/$f" "$root/share/keylog/$f" || fail "$prog --init wrote $f unlike the installed sample"
    done
done
[ "$(ls "$WORK/keylog" | tr '\n' ' ')" = "Points.lst Stns.lst Texts.lst " ] || fail "keylog --init wrote: $(ls "$WORK/keylog")"
[ "$(ls "$WORK/qralog")" = "Stns.lst" ] || fail "qralog --init wrote: $(ls "$WORK/qralog")"

# make uninstall removes every file and the program's own folders; nothing else was there.
make -s -C "$SRC" uninstall BUILD="$BUILD" DESTDIR="$DEST" >"$WORK/uninstall.log" 2>&1 || { cat "$WORK/uninstall.log"; fail "make uninstall failed"; }
left=$(cd "$DEST" && find . -type f -o -type l)
[ -z "$left" ] || fail "make uninstall left: $left"
[ -e "$root/share/keylog" ] && fail "make uninstall left the folder share/keylog"
[ -e "$root/share/doc/keylog" ] && fail "make uninstall left the folder share/doc/keylog"
[ "$(grep -c '^removed ' "$WORK/uninstall.log")" = "${#expected[@]}" ] || fail "make uninstall said: $(cat "$WORK/uninstall.log")"
# A second uninstall has nothing left to remove and says so.
make -s -C "$SRC" uninstall BUILD="$BUILD" DESTDIR="$DEST" >"$WORK/again.log" 2>&1 && fail "a second make uninstall found something"
grep -q "nothing to uninstall" "$WORK/again.log" || fail "a second make uninstall said: $(cat "$WORK/again.log")"
echo "PASS"
