#!/usr/bin/env bash
# Starts the host offscreen, lets it run, sends SIGTERM and expects a clean exit.
set -u
bin=$1
. "$(dirname "$0")/instance_answers.sh"
export QT_QPA_PLATFORM=offscreen
export HOME=$(mktemp -d)
export XDG_DATA_HOME=$HOME/data XDG_CACHE_HOME=$HOME/cache XDG_CONFIG_HOME=$HOME/config
# A runtime folder of its own: a parallel run is not another start of the same user's instance.
export XDG_RUNTIME_DIR=$HOME/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
"$bin" &
pid=$!
# Up once it holds its instance socket (signals are caught from before that); on a loaded machine
# loading the program alone can take seconds.
for _ in $(seq 1 600); do
  [ -S "$XDG_RUNTIME_DIR/vorlane-hub/instance" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! instance_answers "$bin"; then
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "host exited early with $?"; exit 1; }
  echo "host never answered a second start"; kill -KILL "$pid"; exit 1
fi
kill -TERM "$pid"
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "host still running 60 s after SIGTERM"; kill -KILL "$pid"; exit 1
fi
wait "$pid"; rc=$?
rm -rf "$HOME"
[ "$rc" -eq 0 ] || { echo "host exited with $rc"; exit 1; }
echo "host quit cleanly"
