#!/bin/sh
# Runs every test of the builds under build/ with one ctest, so the run ends
# with one summary (make test).
#
# Wine now and then fails to start a program on a busy machine: the test
# program then ends at once with status 1 and no output of its own. A
# Windows test that failed in just that way gets one more run, and only
# one, named in the summary; a test that fails twice fails. Any other
# failure fails the run as it is, and a native test is never run again.
# What each test did is read from ctest's own record of the run
# (Testing/TAG/Test.xml, written with -T Test): its exit value, its output
# and how it ended.
cd "$(dirname "$0")/../build" || exit 1
jobs=${JOBS:-2}
# -T Test looks for a dashboard's settings here; there are none to give.
[ -f DartConfiguration.tcl ] || : >DartConfiguration.tcl
ctest -T Test --output-on-failure -j"$jobs" --timeout 600
status=$?
record=Testing/$(head -n1 Testing/TAG 2>/dev/null)/Test.xml

# The failed tests that are Wine's start-up failures, one a line; exits 1
# if any other test failed.
not_started() {
  python3 - "$1" <<'PYTHON'
import base64
import re
import sys
import xml.etree.ElementTree as tree
import zlib

# "At once": Wine starts a program within a few seconds even on a busy
# machine; a test program that ran for longer did start.
AT_ONCE_SECONDS = 30
others = False
# Each test's result (the test list holds <Test> elements too, without a
# status).
for test in tree.parse(sys.argv[1]).getroot().iter("Test"):
    if test.get("Status") is None:
        continue
    name = test.findtext("Name")
    measured = {m.get("name"): m.findtext("Value", "").strip()
                for m in test.iter("NamedMeasurement")}
    ended = measured.get("Completion Status", "")
    if test.get("Status") == "passed":
        continue
    # Skipped (SKIP_RETURN_CODE) or disabled tests fail nothing; a test that
    # could not be run at all does.
    if test.get("Status") == "notrun":
        others = others or not (ended.startswith("SKIP") or ended == "Disabled")
        continue
    # ctest keeps a longer output gzipped in base64.
    value = test.find("Results/Measurement/Value")
    output = "" if value is None else (value.text or "")
    if value is not None and value.get("encoding") == "base64":
        output = base64.b64decode(output)
        if value.get("compression") == "gzip":
            output = zlib.decompress(output)
        output = output.decode("utf-8", "replace")
    # Lines Wine itself writes ("wine: ...") are not the program's.
    own = [line for line in output.splitlines()
           if line.strip() and not re.match(r"wine(server)?: ", line)]
    if (re.match(r"windows-x(64|86)\.", name) and measured.get("Exit Value") == "1"
            and ended == "Completed" and not own
            and float(measured.get("Execution Time", "inf")) < AT_ONCE_SECONDS):
        print(name)
    else:
        others = True
sys.exit(1 if others else 0)
PYTHON
}

rerun=
if [ "$status" -ne 0 ]; then
  if [ ! -f "$record" ]; then
    echo "No record of the run ($record): no test is run again."
  elif rerun=$(not_started "$record") && [ -n "$rerun" ]; then
    echo "Wine did not start these Windows tests (status 1, no output); running them once more:"
    echo "$rerun" | sed 's/^/  /'
    ctest --output-on-failure -j"$jobs" --timeout 600 \
      -R "^($(echo "$rerun" | sed 's/[.]/[.]/g' | paste -sd'|'))\$"
    status=$?
  else
    rerun=
  fi
fi
if [ -n "$rerun" ]; then
  echo "Run a second time because Wine did not start them: $(echo "$rerun" | wc -l) Windows tests ($(echo "$rerun" | paste -sd' '))."
fi
if [ -f windows-x86/wine/skipped ]; then
  echo "The x86 release's tests were skipped: $(cat windows-x86/wine/skipped)"
fi
exit "$status"
