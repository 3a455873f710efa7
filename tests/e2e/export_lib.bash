# Shared by the export tests: runs "PROGRAM --export" in $WORK while the program runs there in tmux, and
# fails unless it ends with 0, prints one line per file with the QSO count, writes nothing to standard
# error, and leaves the given files exactly as they were (inode, size, times, mode, bytes, and the
# folder's other names).

# What must not change.
export_snapshot() {
    for f in "$@"; do
        [ -f "$WORK/$f" ] || { echo "FAIL: $f missing"; exit 1; }
        stat -c "$f %i %s %Y %Z %a" "$WORK/$f"
        md5sum <"$WORK/$f"
    done
    ls -a "$WORK" | grep -v -e '\.cbr$' -e '\.adi$'
}

# expect_export_untouched QSOS FILE...: the export of QSOS QSOs beside the running program.
expect_export_untouched() {
    local qsos=$1 errors before after out code
    shift
    errors=$(mktemp)
    before=$(export_snapshot "$@")
    out=$(cd "$WORK" && "$PROG" --export 2>"$errors")
    code=$?
    after=$(export_snapshot "$@")
    local said
    said=$(cat "$errors")
    rm -f "$errors"
    [ "$code" = 0 ] || { echo "FAIL: --export ended with $code: $said"; exit 1; }
    [ -z "$said" ] || { echo "FAIL: --export wrote to standard error: $said"; exit 1; }
    [ "$out" = "QQ1ABC.cbr: $qsos QSOs"$'\n'"QQ1ABC.adi: $qsos QSOs" ] || { echo "FAIL: --export printed: $out"; exit 1; }
    [ "$before" = "$after" ] || { echo "FAIL: --export changed a file of the running contest:"; diff <(echo "$before") <(echo "$after"); exit 1; }
}

# The QSO lines of a Cabrillo file.
qso_lines() { grep -c "^QSO: " "$1"; }
