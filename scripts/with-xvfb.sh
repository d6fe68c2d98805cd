#!/usr/bin/env bash
# Runs a command under a virtual X display of its own and gives its status:
#
#     with-xvfb.sh [-a] COMMAND [ARG...]
#
# The display is Xvfb on the abstract socket only, with no lock file, so
# that nothing is made in /tmp (xvfb-run's server makes /tmp/.X11-unix, a
# socket and a lock file there, and the folder stays). Xvfb picks the first
# display number it can listen on itself (-displayfd), so that runs side by
# side never meet. The screen is xvfb-run's, 1280 x 1024 at 24 bits. -a,
# xvfb-run's "a free display", is taken for callers written for it: the
# display is always a free one.
set -u
if [ "${1:-}" = "-a" ]; then
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: with-xvfb.sh [-a] COMMAND [ARG...]" >&2
  exit 2
fi
coproc XVFB { exec Xvfb -displayfd 1 -nolisten tcp -nolisten unix -nolock -screen 0 1280x1024x24 2>/dev/null; }
server=$XVFB_PID
display=
if ! read -r -t 30 display <&"${XVFB[0]}" || [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb gave no display within 30 s" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
