#!/bin/sh
# with_window_manager.sh COMMAND...: runs COMMAND on the current X display with a small window
# manager on it, as a desktop has one (fullscreen is the window manager's to grant). The command
# starts once the window manager has announced itself, within a minute.
evilwm -fn cursor -snap 0 >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ]; then echo "the window manager did not start" >&2; kill "$wm"; exit 1; fi
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
