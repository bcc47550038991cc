#!/usr/bin/env python3
"""Starts with a keyring that is there but never answers (stopped): the time from the window's
first frame to the sign-in code, the fake cloud's CreateLoginToken request the QR page waits for.

    bench/sign_in_silent_keyring.py [--build DIR] [--runs N] [--pin CORES]

The program runs offscreen on a private session bus whose keyring is stopped
(tests/app/platform/keyring/run_with_keyring.sh silent); the first frame is the first the
renderer drew, read from the scene graph's timing log, on the same clock as the requests.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import threading
import time
import urllib.request

import keyring_sandbox

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(root, "build"))
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--pin")
args = parser.parse_args()

keyring_sandbox.enter("silent")
cloud, base, hub_env = keyring_sandbox.start_cloud(
    args.build, QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true;qt.scenegraph.time.renderer=true",
    QT_MESSAGE_PATTERN="%{time boot} %{message}")


def codes():
    with urllib.request.urlopen(base + "/_control/v1/requests", timeout=60) as reply:
        return json.load(reply)["by_operation"].get("CreateLoginToken", {}).get("count", 0)


def now():
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def first_frame(stream, out):
    for raw in stream:
        line = raw.decode(errors="replace")
        if "frame" not in out and "rendered" in line.lower():
            try:
                out["frame"] = float(line.split()[0])
            except ValueError:
                pass


figures = []
for run in range(args.runs):
    before = codes()
    program = [os.path.join(args.build, "host/vorlane-hub")]
    if args.pin:
        program = ["taskset", "-c", args.pin] + program
    hub = subprocess.Popen(program, env=hub_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = {}
    reader = threading.Thread(target=first_frame, args=(hub.stderr, seen), daemon=True)
    reader.start()
    deadline = now() + 60
    code = None
    while now() < deadline:
        if codes() > before:
            code = now()
            break
        time.sleep(0.02)
    hub.send_signal(signal.SIGTERM)
    hub.wait(60)
    reader.join(10)
    if code is None or "frame" not in seen:
        print("start %d: %s" % (run + 1, "no code within 60 s" if code is None else "no frame in the log"), flush=True)
        continue
    figures.append(code - seen["frame"])
    print("start %d: window to code %.2f s" % (run + 1, figures[-1]), flush=True)
cloud.terminate()
cloud.wait()
figures.sort()
if figures:
    print("window to code: median %.2f s (%.2f-%.2f) in %d starts" %
          (figures[len(figures) // 2], figures[0], figures[-1], len(figures)))
