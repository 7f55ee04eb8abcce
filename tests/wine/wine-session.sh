#!/bin/bash
# Starts or stops the Wine session of a test run.
#   wine-session.sh start SESSION WINE [DISPLAY]
#   wine-session.sh stop SESSION
# WINE is the loader that runs the build's programs: wine64 for the x86_64
# build, the 32-bit loader for the x86 one. The prefix is a 64-bit one in
# both cases (32-bit programs run in it through WoW64) and is set up with
# the wine64 beside WINE.
# With DISPLAY the session uses that X display instead of a private Xvfb,
# and windows stay managed by its window manager.
# SESSION is a folder of the build; everything the session makes stays in it.
# Only what this script started is stopped: its own Xvfb (by pid) and the
# wineserver of its own prefix.
#
# With PLIMSETT_DESKTOP_KEEPER (the build's desktop_keeper.exe), start also
# keeps the session's desktop up until stop, and is done only once a window
# can be made: desktop_keeper.cpp says why. Where none can be made within
# 120 s, start fails and says why.
# A 32-bit loader needs a kernel that runs 32-bit programs. Where it does
# not, start writes the reason to SESSION/skipped, leaves Wine alone and
# exits with 77; wine-exec.sh then skips every program of the session.
set -u
action=$1
session=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$session"
session=$(cd "$session" && pwd)
readonly kSkipped=77

write_env() {
  local wine=$1 display=$2
  local dir wine64 wineserver
  dir=$(dirname "$wine")
  wine64=$dir/wine64
  [ -x "$wine64" ] || wine64=$(command -v wine64 || echo "$wine")
  wineserver=$dir/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
  cat >"$session/session.env.new" <<ENV
export PLIMSETT_WINE='$wine'
export PLIMSETT_WINE64='$wine64'
export PLIMSETT_WINESERVER='$wineserver'
export DISPLAY='$display'
export WINEPREFIX='$session/prefix'
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES='winemenubuilder.exe=d;winedbg.exe=d;mscoree=d'
export LOCPATH='$session/locale'
# The locale is for the Wine programs. A shell that reads this file cannot
# load it (LOCPATH reaches only the programs it starts) and would say so.
{ export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; } 2>/dev/null
unset LANGUAGE
ENV
  mv "$session/session.env.new" "$session/session.env"
}

stop_session() {
  if [ -f "$session/session.env" ]; then
    . "$session/session.env"
    "$PLIMSETT_WINESERVER" -k 2>/dev/null
    "$PLIMSETT_WINESERVER" -w 2>/dev/null
  fi
  if [ -f "$session/xvfb.pid" ]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null
    rm -f "$session/xvfb.pid"
  fi
  rm -f "$session/session.env"
}

# Is WINE a 32-bit program, and can this machine run one? Asked of a real
# 32-bit program, not of the kernel's configuration.
check_32_bit() {
  local wine=$1 reason
  # An ELF file's fifth byte is its class: 1 for 32-bit programs.
  [ "$(od -An -tx1 -N5 "$wine" 2>/dev/null | tr -d ' ')" = 7f454c4601 ] || return 0
  # PLIMSETT_PRETEND_NO_32_BIT lets a test see this path on a machine that
  # runs 32-bit programs.
  if ! reason=$("$here/ia32-probe.sh" ${PLIMSETT_PRETEND_NO_32_BIT:+--refused} "$session/ia32-probe"); then
    echo "$reason" >"$session/skipped"
    echo "skipped: $reason"
    exit $kSkipped
  fi
}

case $action in
start)
  wine=$3
  stop_session  # a session left over by an interrupted run
  rm -f "$session/skipped"
  check_32_bit "$wine"

  if [ ! -d "$session/locale/zh_CN.UTF-8" ]; then
    mkdir -p "$session/locale"
    localedef -i zh_CN -f UTF-8 "$session/locale/zh_CN.UTF-8" 2>/dev/null
    [ -d "$session/locale/zh_CN.UTF-8" ] || { echo "localedef failed" >&2; exit 1; }
  fi

  own_display=${4:-}
  if [ -n "$own_display" ]; then
    write_env "$wine" "$own_display"
  else
    rm -f "$session/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3>"$session/display" </dev/null >"$session/xvfb.log" 2>&1 &
    echo $! >"$session/xvfb.pid"
    for _ in $(seq 100); do
      [ -s "$session/display" ] && break
      sleep 0.1
    done
    [ -s "$session/display" ] || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
    write_env "$wine" ":$(head -n1 "$session/display")"
  fi
  . "$session/session.env"

  # A prefix made before Wine's 32-bit side was installed does not start
  # programs any more once it is: make such a prefix again.
  marker=$WINEPREFIX/.plimsett-with-wine32
  if [ -x "$(dirname "$PLIMSETT_WINE64")/wine" ] && [ -d "$WINEPREFIX" ] && [ ! -f "$marker" ]; then
    rm -rf "$WINEPREFIX"
  fi

  # Order matters: set the prefix up, let that server end, then start the
  # persistent one and change settings through it.
  # Every process left running must let go of ctest's output pipe, or
  # ctest waits for it to close.
  "$PLIMSETT_WINE64" wineboot -i </dev/null >"$session/wineboot.log" 2>&1
  "$PLIMSETT_WINESERVER" -w </dev/null >/dev/null 2>&1
  [ -x "$(dirname "$PLIMSETT_WINE64")/wine" ] && touch "$marker"
  # Windows keeps the caption buttons' glyphs in its Marlett font. Debian's
  # Wine does not offer the copy in its data folder to programs, so the
  # caption bar would show the glyphs' letters ("r" for the close button's
  # cross); installed in the prefix's font folder, it is found as on Windows.
  fonts=$WINEPREFIX/drive_c/windows/Fonts
  for font in marlett.ttf; do
    if [ ! -f "$fonts/$font" ] && [ -f "/usr/share/wine/fonts/$font" ]; then
      cp "/usr/share/wine/fonts/$font" "$fonts/$font"
    fi
  done
  "$PLIMSETT_WINESERVER" -p </dev/null >/dev/null 2>&1
  # No window manager under Xvfb: unmanaged windows hide and close at once.
  # A display of the user's own has one; its prefix may have been used
  # without one before.
  if [ -z "$own_display" ]; then
    "$PLIMSETT_WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  else
    "$PLIMSETT_WINE64" reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f </dev/null >/dev/null 2>&1
  fi
  "$PLIMSETT_WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # The browser engine's add-on installer (a dialog of appwiz.cpl, started by
  # mshtml when no HTML engine is found) must never block a test.
  "$PLIMSETT_WINE64" reg add 'HKCU\Software\Wine\DllOverrides' /v appwiz.cpl /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1
  keeper=${PLIMSETT_DESKTOP_KEEPER:-}
  if [ -n "$keeper" ]; then
    rm -f "$session/desktop.ready"
    # Z: is the root of the Linux side.
    "$PLIMSETT_WINE" "$keeper" "Z:$session/desktop.ready" </dev/null >"$session/desktop.log" 2>&1 &
    for _ in $(seq 1200); do
      [ -f "$session/desktop.ready" ] && break
      sleep 0.1
    done
    if [ ! -f "$session/desktop.ready" ]; then
      echo "the session's desktop did not come up within 120 s:" >&2
      cat "$session/desktop.log" >&2
      exit 1
    fi
  fi
  echo "wine session ready on display $DISPLAY"
  ;;
stop)
  stop_session
  echo "wine session stopped"
  ;;
*)
  echo "usage: $0 start SESSION WINE [DISPLAY] | stop SESSION" >&2
  exit 2
  ;;
esac
