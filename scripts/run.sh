#!/bin/bash
# Builds the program and starts it under Wine in code page 936 (a zh_CN
# locale): the x86 release where this machine runs 32-bit programs, the
# x86_64 build otherwise. It says which one it started.
#   scripts/run.sh
# On the current X display it runs until the program is closed. Without a
# display it runs on a private 1024x768 Xvfb display inside Wine's virtual
# desktop, which draws the caption bar, saves a screenshot of the window to
# build/<build>/screenshot.png, prints its path and closes the program again.
# The Wine session (prefix, locale, wineserver) lives in build/<build>/run.
set -u
cd "$(dirname "$0")/.."
session_script=tests/wine/wine-session.sh
caption="Plimsett - Orvandy"

if reason=$(tests/wine/ia32-probe.sh build/ia32-probe); then
  preset=windows-x86
  wine=/usr/lib/wine/wine
  what="the x86 release"
else
  preset=windows-x64
  wine=/usr/lib/wine/wine64
  what="the x86_64 build ($reason)"
fi
[ -x "$wine" ] || wine=$(command -v "$(basename "$wine")" || command -v wine)

cmake --preset $preset >/dev/null || exit 1
cmake --build --preset $preset -j"${JOBS:-2}" --target plimsett || exit 1
build=$(pwd)/build/$preset
session=$build/run
program=$build/app/plimsett.exe
screenshot=$build/screenshot.png
echo "starting $what: build/$preset/app/plimsett.exe"

stop_session() { "$session_script" stop "$session" >/dev/null 2>&1; }

start_session() {
  mkdir -p "$session"
  if ! "$session_script" start "$session" "$wine" "$@" >/dev/null 2>"$session/start.log"; then
    cat "$session/start.log" >&2
    exit 1
  fi
  trap stop_session EXIT
  # shellcheck disable=SC1091
  . "$session/session.env" 2>/dev/null  # bash itself cannot load the locale; Wine can
}

if [ -n "${DISPLAY:-}" ]; then
  start_session "$DISPLAY"
  "$PLIMSETT_WINE" "$program"
  exit $?
fi

start_session
"$PLIMSETT_WINE64" explorer "/desktop=Plimsett,1024x768" "$program" \
  </dev/null >"$session/program.log" 2>&1 &

# The virtual desktop gives each top-level window of the program an X window
# of the same title, placed where the program put it: "WxH+x+y  +X+Y", the
# last pair on the root window.
window_line() { xwininfo -root -tree 2>/dev/null | grep -F "\"$caption\"" | head -n1; }
line=""
for _ in $(seq 150); do
  line=$(window_line)
  [ -n "$line" ] && break
  sleep 0.1
done
[ -n "$line" ] || { echo "run.sh: the window did not appear" >&2; exit 1; }
size=$(grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' <<<"$line" | head -n1 | cut -d+ -f1)
origin=$(grep -oE ' \+-?[0-9]+\+-?[0-9]+$' <<<"$line" | tr -d ' ')
window_id=$(awk '{print $1}' <<<"$line")

# The window is painted a moment after it appears: take the picture once two
# looks in a row agree.
previous=""
for _ in $(seq 50); do
  import -window root -crop "$size$origin" +repage "$screenshot.new.png" 2>/dev/null
  current=$(md5sum <"$screenshot.new.png")
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
mv "$screenshot.new.png" "$screenshot"
echo "screenshot of the window: $screenshot"

# Close it as a person would, with Esc; the session's end takes what is left.
xdotool windowfocus --sync "$window_id" key Escape 2>/dev/null
for _ in $(seq 50); do
  [ -z "$(window_line)" ] && break
  sleep 0.1
done
