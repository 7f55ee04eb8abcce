#!/bin/sh
# Builds the release from this checkout and packs it:
#   scripts/release.sh [OUT]
# The x86 build (build/windows-x86, the very build that make test runs the
# tests of) makes plimsett.exe and bytesettext.exe, the web build (with the
# code page tables of the native build) plimsett.html, the native build
# bytesettext for Linux; release/package.py packs them into OUT (dist/ by
# default): plimsett-<version>-windows-x86.zip, bytesettext_<version>-1_amd64.deb
# and SHA256SUMS. The time written into them is the last commit's, or
# SOURCE_DATE_EPOCH where that is set.
set -eu
out=${1:-dist}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
cd "$(dirname "$0")/.."

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the source's time" >&2
    exit 1
  }
  if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: the checkout has uncommitted changes; the release is not that of a commit" >&2
  fi
fi
export SOURCE_DATE_EPOCH
version=$(head -n1 VERSION)

cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j"${JOBS:-2}" --target plimsett bytesettext >/dev/null
for p in native web; do cmake --preset $p >/dev/null; done
cmake --build --preset native -j"${JOBS:-2}" --target write_code_page_tables bytesettext >/dev/null
cmake --build --preset web -j"${JOBS:-2}" --target plimsett_page >/dev/null
python3 release/package.py build/windows-x86 "$version" "$SOURCE_DATE_EPOCH" "$out"
echo "$out/SHA256SUMS"
