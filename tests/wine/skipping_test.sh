#!/bin/sh
# How the x86 tests are skipped on a machine whose kernel runs no 32-bit
# programs, seen on one that does (skipped itself, status 77, on one that
# does not):
#   skipping_test.sh SCRATCH WINE
# WINE is the x86 build's 32-bit loader.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$1
wine=$2
rm -rf "$scratch"
mkdir -p "$scratch"
# What follows needs a machine that runs 32-bit programs, to tell a refused
# program from one that runs; where the real probe cannot run, the test is
# skipped, as every x86 test is there.
if ! why=$("$here/ia32-probe.sh" "$scratch/runs"); then
  echo "skipped: $why"
  exit 77
fi
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A program the kernel refuses is reported, with the reason.
if reason=$("$here/ia32-probe.sh" --refused "$scratch/refused"); then
  fail "a refused program was taken for one that runs"
fi
case $reason in
*"does not run 32-bit x86 programs"*"Exec format error"*) ;;
*) fail "the reason does not say what happened: $reason" ;;
esac

# The session of a 32-bit loader then starts nothing, notes the reason and
# says it was skipped.
out=$(PLIMSETT_PRETEND_NO_32_BIT=1 "$here/wine-session.sh" start "$scratch/session" "$wine")
status=$?
[ $status -eq 77 ] || fail "session start ended with $status, not 77 (skipped)"
[ -f "$scratch/session/skipped" ] || fail "no reason noted for the tests"
[ ! -e "$scratch/session/session.env" ] && [ ! -e "$scratch/session/xvfb.pid" ] ||
  fail "the session started something all the same"
case $out in
"skipped: this machine's kernel does not run 32-bit x86 programs"*) ;;
*) fail "the session said: $out" ;;
esac

# Every program of that session is skipped with the reason.
out=$("$here/wine-exec.sh" "$scratch/session" no-such-program.exe)
status=$?
[ $status -eq 77 ] || fail "a program of the session ended with $status, not 77 (skipped)"
[ "$out" = "skipped: $(cat "$scratch/session/skipped")" ] || fail "the program said: $out"

# And so is every test that starts its Windows programs itself.
out=$("$here/unless-skipped.sh" "$scratch/session" sh -c 'echo ran; exit 3')
status=$?
[ $status -eq 77 ] && [ "$out" = "skipped: $(cat "$scratch/session/skipped")" ] ||
  fail "a test's own command in the session ended with $status and said: $out"
out=$("$here/unless-skipped.sh" "$scratch/runs" sh -c 'echo ran; exit 3')
status=$?
[ $status -eq 3 ] && [ "$out" = ran ] || fail "outside a skipped session the command did not run as it is"

[ $failures -eq 0 ] && echo "skipping works as it should"
exit $failures
