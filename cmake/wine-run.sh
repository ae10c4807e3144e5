#!/bin/sh
# Runs a Windows program under Wine in the prefix given first.
#
# Programs started side by side (ctest -j) otherwise race to start the
# wineserver, and a client may connect to a server that is just ending
# ("recvmsg: Connection reset by peer"). So, one caller at a time, a server
# is started that outlives its last client by a minute, with Wine's own
# services booted on it; their output goes nowhere, since a process holding
# our pipes open would keep the caller (ctest, test discovery) waiting, and
# none of them keeps the lock (descriptor 9).
set -eu
WINEPREFIX=$1
shift
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
{
  flock 9
  # wineserver fails (2) when one runs already; the services then run too.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
} 9>"$WINEPREFIX/.wine-run.lock"
exec wine "$@"
