#!/bin/sh
# Runs a test's own command (one that runs Windows programs through
# wine-exec.sh itself) unless the build's Wine session was skipped, in which
# case the test is skipped too, with the reason:
#   unless-skipped.sh SESSION COMMAND [ARG...]
session=$1
shift
if [ -f "$session/skipped" ]; then
  echo "skipped: $(cat "$session/skipped")"
  exit 77
fi
exec "$@"
