#!/bin/bash
# The port, guard and radio unit tests (the radio's CAT PTT and the voice keyer's sound process among
# them) once more as an operator who is not root, with the real serial device handed to the dialout
# group for the run: the kernel's exclusive use, the device's permissions and "in use" are met as
# operators meet them (root passes all three).
#
# Usage: operator_unit_tests.sh BUILD_DIR

NAME=operator_unit_tests
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
TESTS="$BUILD/test_platform"
[ -x "$TESTS" ] || { echo "FAIL: $TESTS is not built"; exit 1; }
command -v flock >/dev/null 2>&1 || { echo "SKIP: flock missing"; exit 0; }
DEVICE=${KEYLOG_TEST_SERIAL:-/dev/ttyS0}
[ -c "$DEVICE" ] || { echo "SKIP: no $DEVICE here"; exit 0; }
WORK=$(mktemp -d)
PROG=$TESTS
source "$(dirname "$0")/operator_lib.bash"
trap 'operator_restore; rm -rf "$WORK"' EXIT

exec 9>/tmp/keylog_serial_test.lock
flock 9
operator_setup "$DEVICE"
# The operator must reach the build; a build it cannot read is no failure of the programs.
as_operator test -x "$TESTS" || { echo "SKIP: the operator cannot reach $TESTS"; exit 0; }
FILTER='TermKeying.TheGuard*:TermKeyingPort.*:TermOneCable.*:RigHamlib.*:RigCatPtt.*:TermVoiceDriver.*'
# One process a test, as ctest runs them, a moment apart: a keyer a test killed keeps the device (its lock
# and exclusive use) until its guard has dropped the lines and ended, which the next test must not meet.
: >"$WORK/out"
for name in $("$TESTS" --gtest_list_tests --gtest_filter="$FILTER" | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}'); do
    (cd "$WORK/home" && HOME="$WORK/home" as_operator "$TESTS" --gtest_filter="$name" >>"$WORK/out" 2>&1)
    code=$?
    if [ "$code" != 0 ]; then
        echo "FAIL: $name failed as the operator (exit $code):"
        cat "$WORK/out"
        exit 1
    fi
    sleep 0.3
done
# The device's tests must have run, not been skipped for want of a device.
for name in TermKeyingPort.ASecondOpenerFindsThePortInUseAndLeavesItsLinesAlone \
    TermOneCable.TheRadiosLineIsRelayedAndOnlyTheKeyerMovesTheLines \
    RigCatPtt.AProgramKilledWithPttOnLeavesTheRadioReleased \
    TermVoiceDriver.ASoundProcessThatDiesReleasesPttAtOnceAndTheNextMessageStartsANewOne \
    TermOneCable.AGuardThatCannotBeReplacedLeavesTheLinesLowAndRefusesEveryKeyDown; do
    grep -q "^\[       OK \] $name " "$WORK/out" || { echo "FAIL: $name did not run as the operator:"; cat "$WORK/out"; exit 1; }
done
echo "PASS"
