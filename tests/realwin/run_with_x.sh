#!/usr/bin/env bash
# Runs a program in an X server of its own: Xvfb on a free display (it names
# the display once it is ready), optionally a window manager over it, both
# ended when the program ends. The program runs with Qt's xcb platform and a
# home folder of its own, so nothing of the user's desktop takes part.
#   run_with_x.sh [--wm openbox] program [arguments...]
set -euo pipefail

wm=""
if [ "${1:-}" = "--wm" ]; then
  wm="$2"
  shift 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "run_with_x: Xvfb is not installed (scripts/setup installs it)" >&2
  exit 1
fi
if [ -n "$wm" ] && ! command -v "$wm" >/dev/null; then
  echo "run_with_x: the window manager $wm is not installed (scripts/setup installs it)" >&2
  exit 1
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/realwin.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP

mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 60 number <"$tmp/display"; then
  echo "run_with_x: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi

mkdir -p "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export DISPLAY=":$number" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/runtime"
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE WAYLAND_DISPLAY
if [ -n "$wm" ]; then
  "$wm" >"$tmp/wm.log" 2>&1 &
  wm_pid=$!
  # The program waits until the window manager has announced itself.
  export PIGMORA_REALWIN_WM="$wm"
fi

status=0
"$@" || status=$?
exit "$status"
