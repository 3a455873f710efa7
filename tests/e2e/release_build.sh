#!/bin/bash
# The programs carry no file-fault switch: the test builds' switch (which fails the Nth file operation
# or kills the process) is linked into the test programs only, and in keylog and qralog its hooks are
# unresolved weak symbols. The test programs, built from the same tree, do have it.
#
# Usage: release_build.sh BUILD_DIR

BUILD=${1:?usage: $0 BUILD_DIR}
command -v nm >/dev/null 2>&1 || { echo "SKIP: nm missing"; exit 0; }
switch='(FileFaultSwitch|FileFaultCountOp|FileFaultWritePlan|FileFail|FileFaults)\b'
for prog in keylog qralog; do
    [ -x "$BUILD/$prog" ] || { echo "FAIL: $BUILD/$prog is not built"; exit 1; }
    defined=$(nm -C "$BUILD/$prog" | grep -E "^[0-9a-f]+ [A-Za-z] $switch")
    [ -z "$defined" ] || { echo "FAIL: $prog holds the file-fault switch: $defined"; exit 1; }
done
[ -x "$BUILD/test_platform" ] || { echo "SKIP: the tests are not built"; exit 0; }
nm -C "$BUILD/test_platform" | grep -qE "^[0-9a-f]+ [A-Za-z] FileFaultSwitch\(" ||
    { echo "FAIL: the test programs lack the switch, so this check looks for the wrong names"; exit 1; }
echo "PASS"
