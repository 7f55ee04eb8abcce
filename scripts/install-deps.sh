#!/bin/sh
# Installs the Debian packages the build, the program and the tests need,
# but only those that are missing. Wine's 32-bit side (wine32), which runs
# the x86 release, comes from the i386 architecture, added here if needed.
set -e
packages="make cmake g++ clang libclang-rt-14-dev python3 locales
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-tools
  wine wine64 wine32:i386 xvfb x11-utils xdotool imagemagick
  fonts-wqy-microhei fonts-wine
  googletest libgtest-dev libbenchmark-dev
  clang-19 lld-19 libc++-19-dev-wasm32 libc++abi-19-dev-wasm32
  libclang-rt-19-dev-wasm32 wasi-libc chromium firefox-esr webkit2gtk-driver nodejs"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# npm comes with some builds of nodejs and as a package of its own with
# Debian's.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
