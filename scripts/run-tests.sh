#!/bin/sh
# Runs every test of the builds under build/ with one ctest, so the run ends
# with one summary (make test).
#
# Wine now and then fails to start a program on a busy machine: the test
# program then ends at once with status 1 and no output of its own. So a
# Windows test that failed gets one more run, and only one; a test that
# fails twice fails, and a native test is never run again.
cd "$(dirname "$0")/../build" || exit 1
jobs=${JOBS:-2}
ctest --output-on-failure -j"$jobs" --timeout 600
status=$?
failed=Testing/Temporary/LastTestsFailed.log
if [ "$status" -ne 0 ] && [ -s "$failed" ] && ! grep -qvE '^[0-9]+:windows-x(64|86)\.' "$failed"; then
  echo "Running the failed Windows tests once more:"
  sed 's/^[0-9]*:/  /' "$failed"
  ctest --output-on-failure -j"$jobs" --timeout 600 --rerun-failed
  status=$?
fi
if [ -f windows-x86/wine/skipped ]; then
  echo "The x86 release's tests were skipped: $(cat windows-x86/wine/skipped)"
fi
exit "$status"
