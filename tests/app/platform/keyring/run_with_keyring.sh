#!/usr/bin/env bash
# Runs a test program with a home of its own on a private session bus, so that it never meets the
# user's keyring: "keyring" starts gnome-keyring there, unlocked with a throwaway password;
# "silent" starts it the same way and then stops it, so that the keyring is there but never
# answers (VORLANE_SILENT_KEYRING_PID names it, for a test to let it go on);
# "none" gives the program no session bus at all, so no keyring answers.
set -u
mode=$1; shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
export VORLANE_KEYRING_SANDBOX=$mode

case "$mode" in
  none)
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" "$@"
    ;;
  keyring|silent)
    command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing (package dbus-daemon)"; exit 1; }
    command -v gnome-keyring-daemon >/dev/null || { echo "gnome-keyring-daemon is missing (package gnome-keyring)"; exit 1; }
    # shellcheck disable=SC2016
    dbus-run-session -- bash -c '
      printf %s "throwaway-test-password" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
      keyring=$!
      up=no
      for _ in $(seq 1 100); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
          up=yes; break
        fi
        sleep 0.1
      done
      if [ "$up" != yes ]; then
        echo "gnome-keyring did not take the Secret Service name on the private bus within 10 s"
        kill "$keyring" 2>/dev/null; exit 1
      fi
      if [ "$VORLANE_KEYRING_SANDBOX" = silent ]; then
        kill -STOP "$keyring"
        export VORLANE_SILENT_KEYRING_PID=$keyring
      fi
      "$@"; rc=$?
      kill -CONT "$keyring" 2>/dev/null
      kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null
      exit $rc' _ "$@"
    ;;
  *)
    echo "usage: $0 keyring|silent|none <program> [args...]"; exit 2
    ;;
esac
