#!/usr/bin/env bash
# The road test (road_test.py) on a private session bus of its own, where it starts a throwaway
# keyring: the program never meets the user's bus or keyring.
set -u
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing (package dbus-daemon)"; exit 1; }
for tool in Xvfb xdotool ffmpeg gnome-keyring-daemon python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/packages.txt)"; exit 1; }
done
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
exec dbus-run-session -- python3 "$(dirname "$0")/road_test.py" "$@"
