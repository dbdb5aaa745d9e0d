#!/usr/bin/env bash
# Runs a test program on a private X server with a window manager (Xvfb and openbox), where
# windows are framed and maximized as on a desktop. Exits 77 (skipped) where either is missing.
#   with_window_manager.sh PROGRAM [ARGS...]
set -u
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "Xvfb or openbox is not installed: skipped"
  exit 77
fi
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb did not start"; cat "$tmp/xvfb.log"; kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
# The window manager has the screen once it names itself on the root window.
if command -v xprop >/dev/null; then
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
else
  sleep 2
fi
QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= "$@"
status=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
rm -rf "$tmp"
exit $status
