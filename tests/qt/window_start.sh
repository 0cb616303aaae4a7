#!/bin/sh
# window_start.sh COMMAND... : runs COMMAND (one that should open the window
# on a track file, such as "kld2kml walk.cld" or "xdg-open walk.cld") on the X
# display in $DISPLAY, and waits until the window and, over it, the save
# dialog that asks for the first track's document are shown: the real
# windows, found among the display's windows by their titles and their
# program's class. Then ends that program. Exit status 0 when both were seen,
# 1 otherwise (after WINDOW_START_WAIT seconds, 60 unless set).
set -u
[ $# -gt 0 ] || { echo "usage: window_start.sh COMMAND..." >&2; exit 2; }
for tool in xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "window_start: $tool is missing (package x11-utils)" >&2; exit 1; }
done

"$@" &
started=$!

# The id of the shown top-level window titled $1 whose class is kld2kml.
window() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": (\"kld2kml\" \"kld2kml\")" | awk '{ print $1; exit }'
}

steps=$(( ${WINDOW_START_WAIT:-60} * 5 ))
form='' dialog=''
while [ "$steps" -gt 0 ]; do
  [ -n "$form" ] || form=$(window Form1)
  [ -n "$form" ] && dialog=$(window 'Save As')
  [ -n "$dialog" ] && break
  steps=$((steps - 1))
  sleep 0.2
done

status=1
if [ -n "$dialog" ]; then
  echo "window_start: the window ($form) and the save dialog ($dialog) are shown"
  status=0
elif [ -n "$form" ]; then
  echo "window_start: the window is shown, but no save dialog" >&2
else
  echo "window_start: no window" >&2
fi

# The window's program, by the process id it gave its window: the command
# may have started it apart from itself (xdg-open does).
pid=''
[ -n "$form" ] && pid=$(xprop -id "$form" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *\([0-9][0-9]*\)$/\1/p')
[ -n "$pid" ] && kill "$pid" 2>/dev/null
kill "$started" 2>/dev/null
wait "$started" 2>/dev/null
exit "$status"
