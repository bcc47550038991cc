#!/usr/bin/env bash
# Starts scripts/run offscreen against an already built tree, waits until the fake cloud and the
# application are both up, sends TERM (then, in a second run, INT) to the script alone, as an IDE
# or a supervisor does, and expects the script to end with the application's clean exit, leaving
# no process of its own behind.
set -u
run=$1 build=$2
. "$(dirname "$0")/instance_answers.sh"
export QT_QPA_PLATFORM=offscreen
export VORLANE_RUN_BUILD_DIR=$build

one_run() {
  local sig=$1 home log pid rc
  home=$(mktemp -d)
  log=$home/run.log
  # A session of its own holds whatever the script starts, so leftovers can be found. Background
  # jobs of a script ignore INT, which bash could then not trap: env gives it back.
  mkdir -m 0700 "$home/runtime"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime \
    setsid env --default-signal=INT "$run" >"$log" 2>&1 &
  pid=$!
  left() { pgrep -s "$pid" 2>/dev/null | tr '\n' ' '; }
  fail() {
    echo "SIG$sig: $1"
    echo "--- scripts/run output:"; cat "$log"
    local rest; rest=$(left)
    if [ -n "$rest" ]; then ps -o pid,args -p "$(echo $rest | tr ' ' ',')"; pkill -KILL -s "$pid"; fi
    rm -rf "$home"
    exit 1
  }
  # The application is up once it holds its instance socket: a second start before that would be
  # the instance itself, and the script's application would hand over to it and end.
  up() {
    pgrep -s "$pid" -f vorlane-fake-cloud >/dev/null && pgrep -s "$pid" -f /vorlane-hub >/dev/null &&
      [ -S "$home/runtime/vorlane-hub/instance" ]
  }

  sleep 0.2
  [ "$(ps -o sid= -p "$pid" | tr -d ' ')" = "$pid" ] || fail "scripts/run did not get a session of its own"
  for _ in $(seq 1 600); do
    grep -q '^run: fake cloud at ' "$log" && up && break
    kill -0 "$pid" 2>/dev/null || fail "scripts/run ended before the application was up"
    sleep 0.1
  done
  up || fail "the fake cloud and the application were not both up within 60 s"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime \
    instance_answers "$build/host/vorlane-hub" || fail "the application never answered a second start"
  kill -0 "$pid" 2>/dev/null || fail "scripts/run ended early"

  kill "-$sig" "$pid"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "scripts/run still running 60 s after SIG$sig"
  wait "$pid"; rc=$?
  [ -z "$(left)" ] || fail "left running after scripts/run ended: $(left)"
  [ "$rc" -eq 0 ] || fail "scripts/run exited with $rc"
  rm -rf "$home"
  echo "SIG$sig: scripts/run stopped the application and the fake cloud"
}

one_run TERM
one_run INT
