#!/usr/bin/env python3
"""Restarts with a stored sign-in: how many of them showed the sign-in page (asked the fake cloud
for an anonymous sign-up) before the stored sign-in won, and how long each took to open the main
window.

    bench/sign_in_restore.py [--build DIR] [--runs N] [--pin CORES] [--stress N] [--stop MS --stop-at MS]

The program signs in once (the fake cloud's approval) into a throwaway keyring on a private session
bus (tests/app/platform/keyring/run_with_keyring.sh), then starts N more times, offscreen. --pin
runs the program on CORES (taskset); --stress adds N stress-ng CPU workers on the same cores while
it starts; --stop stops the program (SIGSTOP) for MS milliseconds MS after it started (--stop-at),
as a machine too busy to run it would.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time
import urllib.request

import keyring_sandbox

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(root, "build"))
parser.add_argument("--runs", type=int, default=10)
parser.add_argument("--pin")
parser.add_argument("--stress", type=int, default=0)
parser.add_argument("--stop", type=int, default=0)
parser.add_argument("--stop-at", type=int, default=300)
args = parser.parse_args()

keyring_sandbox.enter("keyring")
cloud, base, hub_env = keyring_sandbox.start_cloud(args.build)


def control(action, body=None):
    request = urllib.request.Request(base + "/_control/v1/" + action,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"},
                                     method="GET" if body is None else "POST")
    with urllib.request.urlopen(request, timeout=60) as reply:
        return json.load(reply)


def received(path=None, operation=None):
    got = control("requests")
    if operation:
        return got["by_operation"].get(operation, {}).get("count", 0)
    return sum(v["count"] for p, v in got["by_path"].items() if p.startswith(path))


def until(condition, what):
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    print("no %s within 90 s" % what, flush=True)
    return False


def start_hub():
    program = [os.path.join(args.build, "host/vorlane-hub")]
    if args.pin:
        program = ["taskset", "-c", args.pin] + program
    return subprocess.Popen(program, env=hub_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_hub(hub):
    hub.send_signal(signal.SIGTERM)
    hub.wait(60)


SIGN_UP = "/identitytoolkit.googleapis.com/v1/accounts:signUp"
hub = start_hub()
until(lambda: received(operation="CreateLoginToken") >= 1, "sign-in code")
control("login-tokens/approve", {})
until(lambda: received(operation="GetComposableFeedPeek") >= 1, "main window")
stop_hub(hub)

stress = None
if args.stress:
    stress = subprocess.Popen(["stress-ng", "--cpu", str(args.stress)] + (["--taskset", args.pin] if args.pin else []),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shown, times = 0, []
for run in range(args.runs):
    sign_ups, feeds = received(SIGN_UP), received(operation="GetComposableFeedPeek")
    started = time.monotonic()
    hub = start_hub()
    if args.stop:
        time.sleep(args.stop_at / 1000)
        hub.send_signal(signal.SIGSTOP)
        time.sleep(args.stop / 1000)
        hub.send_signal(signal.SIGCONT)
    opened = until(lambda: received(operation="GetComposableFeedPeek") > feeds, "main window after the restart")
    times.append(time.monotonic() - started)
    code = received(SIGN_UP) > sign_ups
    shown += code
    print("start %d: %s %.2f s%s" % (run + 1, "main window" if opened else "NO MAIN WINDOW", times[-1],
                                     ", the sign-in page first" if code else ""), flush=True)
    stop_hub(hub)
if stress:
    stress.send_signal(signal.SIGINT)
    stress.wait()
cloud.terminate()
cloud.wait()
times.sort()
print("sign-in page shown in %d of %d starts; main window median %.2f s (%.2f-%.2f)" %
      (shown, args.runs, times[len(times) // 2], times[0], times[-1]))
