#!/bin/sh
# with_window_manager.sh COMMAND...: runs COMMAND on the current X display with a small window
# manager on it, as a desktop has one (fullscreen is the window manager's to grant). The command
# starts once the window manager has announced itself, within two minutes. A window manager that
# gives up early (on a loaded machine it can find the new display not yet taking clients) is
# started again (and says so); what it said is shown if it never comes up.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start_wm() {
  evilwm -fn cursor -snap 0 >>"$log" 2>&1 &
  wm=$!
}
start_wm
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 2400 ]; then
    echo "the window manager did not start; it said:" >&2
    cat "$log" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "the window manager ended before announcing itself; starting it again" >&2
    start_wm
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
