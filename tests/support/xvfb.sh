#!/bin/sh
# The X server of the screenshot checks: one Xvfb per test run, started and stopped by the CTest
# fixture "trv_xvfb" (tests/CMakeLists.txt), run by the screenshot test binaries.
#
#   xvfb.sh start <state folder>        starts Xvfb; the display number goes to <state>/display
#   xvfb.sh stop <state folder>         stops the Xvfb of that folder (nothing when none runs)
#   xvfb.sh run <state folder> cmd...   runs the command on that display
#
# Xvfb picks a free display number itself (-displayfd), so two suites running at once on one
# machine each get their own server. The state folder belongs to one build tree.
set -eu
DISPLAY=${DISPLAY:-}

command=$1
state=$2
shift 2

stop_server() {
  if [ -f "$state/pid" ]; then
    pid=$(cat "$state/pid")
    # Only our own server: the recorded process must still be an Xvfb.
    if [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "Xvfb" ]; then
      kill "$pid" 2>/dev/null || true
      tries=0
      while kill -0 "$pid" 2>/dev/null && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
    fi
  fi
  rm -f "$state/pid" "$state/display" "$state/display.new"
}

case "$command" in
start)
  mkdir -p "$state"
  stop_server # a server left behind by a run that was killed
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: run tools/install-deps.sh" >&2; exit 1; }
  # Every descriptor goes to files: CTest waits for the pipes of a test to close.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
    </dev/null >"$state/xvfb.log" 2>&1 3>"$state/display.new" &
  echo $! >"$state/pid"
  tries=0
  while [ ! -s "$state/display.new" ]; do
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null || [ $tries -ge 100 ]; then
      echo "Xvfb did not start:" >&2
      cat "$state/xvfb.log" >&2
      stop_server
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  tr -d '\n' <"$state/display.new" >"$state/display"
  rm -f "$state/display.new"
  echo "Xvfb on :$(cat "$state/display")"
  ;;
stop)
  stop_server
  ;;
run)
  # Without the fixture's server (the binary run by hand, test discovery) the cases run
  # offscreen and skip themselves.
  if [ -s "$state/display" ]; then
    DISPLAY=":$(cat "$state/display")"
    QT_QPA_PLATFORM=xcb
  else
    QT_QPA_PLATFORM=offscreen
  fi
  export DISPLAY QT_QPA_PLATFORM
  exec "$@"
  ;;
*)
  echo "usage: xvfb.sh start|stop|run <state folder> [command...]" >&2
  exit 2
  ;;
esac
