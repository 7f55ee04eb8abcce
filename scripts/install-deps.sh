#!/bin/sh
# Installs the Debian packages the build, the program and the tests need,
# but only those that are missing. Wine's 32-bit side (wine32), which runs
# the x86 release, comes from the i386 architecture, added here if needed.
#   scripts/install-deps.sh          everything
#   scripts/install-deps.sh --tool   what bytesettext and its manual page
#                                    are built with (make install), and
#                                    only where the commands are missing
set -e
if [ "${1:-}" = --tool ]; then
  for command in make cmake c++ scdoc; do
    command -v $command >/dev/null 2>&1 || exec "$0" --tool-packages
  done
  exit 0
fi
tool_packages="make cmake g++ scdoc"
if [ "${1:-}" = --tool-packages ]; then
  packages=$tool_packages
else
# openjdk-17 (its GB18030 charset, and the source launcher) and debootstrap
# (a Debian 13 root with glibc 2.41's iconv): the outside implementations
# code page 54936 is compared with; Java, Python and xxd (its own package
# from Debian 12 on) are also what the forms are compared with.
packages="$tool_packages clang libclang-rt-14-dev python3 locales
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-tools
  wine wine64 wine32:i386 xvfb x11-utils xdotool imagemagick
  fonts-wqy-microhei fonts-wine
  googletest libgtest-dev libbenchmark-dev
  clang-19 lld-19 libc++-19-dev-wasm32 libc++abi-19-dev-wasm32
  libclang-rt-19-dev-wasm32 wasi-libc chromium firefox-esr webkit2gtk-driver nodejs
  dpkg-dev lintian openjdk-17-jre-headless openjdk-17-jdk-headless debootstrap xxd"
fi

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
[ "$packages" = "$tool_packages" ] || command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$packages" != "$tool_packages" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
