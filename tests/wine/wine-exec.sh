#!/bin/sh
# Runs a Windows program inside the test session: wine-exec.sh SESSION PROGRAM [ARG...]
# In a session that could not start because this machine runs no 32-bit
# programs, it says so and exits with 77, which ctest counts as skipped.
session=$1
shift
if [ -f "$session/skipped" ]; then
  echo "skipped: $(cat "$session/skipped")"
  exit 77
fi
if [ ! -f "$session/session.env" ]; then
  echo "wine-exec: no Wine session in $session (run the tests through ctest)" >&2
  exit 125
fi
. "$session/session.env"
exec "$PLIMSETT_WINE" "$@"
