#!/bin/sh
# Runs the page's random sequences (the group `sequences` of page_test.js)
# at length, in Chromium and Firefox, each from a new seed, which it prints.
#   fuzz-sequences.sh BUILD STEPS
# BUILD holds the native and web builds (the page, bytesettext); the web
# tests' setup (web.page.setup) installs puppeteer-core there first.
set -u
build=$1
steps=$2
page="$build/web/web/plimsett.html"
[ -f "$page" ] || { echo "fuzz-sequences: no $page" >&2; exit 2; }
ctest --test-dir "$build/web" -R '^web\.page\.setup$' >/dev/null || { echo "fuzz-sequences: web.page.setup failed" >&2; exit 2; }

failed=0
for engine in chromium firefox; do
  echo "page sequences in $engine, $steps steps"
  if ! NODE_PATH="$build/web/tests/page/node_modules" PLIMSETT_PAGE="$page" \
      BYTESETTEXT="$build/native/cli/bytesettext" PLIMSETT_SEQUENCE_STEPS="$steps" \
      PLIMSETT_TEST_OUTPUT="$build/web/tests/page/$engine/sequences-fuzz" \
      node "$(dirname "$0")/page_test.js" "$engine" sequences; then
    failed=1
  fi
done
exit $failed
