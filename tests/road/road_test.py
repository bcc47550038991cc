#!/usr/bin/env python3
"""The road a new user walks, through the real program.

vorlane-hub and the fake cloud run as separate processes on a virtual X display, with a home of
their own and a throwaway keyring on a private session bus (run under dbus-run-session, as
road_test.sh does). Real pointer events (xdotool) walk the road: the QR sign-in approved through
the fake's control call, the scenes list, a scene page whose takes download, a render started and
watched in the jobs panel until it lands, its render page, the assets tab, settings, sign-out,
sign-in, quit, and a second start that opens signed in. Each step leaves
<build>/screenshots/road_<step>.png, and the requests the fake cloud received are checked.

Every wait is for a condition: a request the fake received, the window's size, a screen that
stopped changing. None gives up before the patience below, which only a broken run reaches.

Usage: road_test.py <build dir>
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

PATIENCE_S = 60
SIGN_IN_SIZE = (478, 296)
MAIN_SIZE = (1152, 720)
# The jobs panel's title row and the page to its left: still once the panel has slid in, while
# the progress bars below go on moving.
PANEL_HEAD = (0, 0, 1152, 48)
# Regions of the window that a click changes, clear of the pointer and of what it hovers: the
# page's title (dimmed under the jobs panel, blank on a render's page), the profile menu's Logout
# and the top of the render dialog.
PAGE_TITLE = (300, 10, 300, 50)
LOGOUT_ITEM = (8, 622, 200, 37)
DIALOG_TOP = (400, 170, 320, 100)

build = os.path.abspath(sys.argv[1])
shots = os.path.join(build, "screenshots")
os.makedirs(shots, exist_ok=True)
home = tempfile.mkdtemp(prefix="road-")
failures = []
children = []


def fail(text):
    failures.append(text)
    print("FAILED: " + text, flush=True)


def until(what, condition):
    """Polls `condition` until it holds; false (and a failure named `what`) after the patience."""
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("no " + what + " within %d s" % PATIENCE_S)
    return None


def start(args, env, log):
    process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE if log is None else open(log, "wb"),
                               stderr=subprocess.STDOUT if log is None else None, start_new_session=True)
    children.append(process)
    return process


def stop(process, sig=signal.SIGTERM):
    if process.poll() is None:
        process.send_signal(sig)
    try:
        return process.wait(PATIENCE_S)
    except subprocess.TimeoutExpired:
        fail("%s did not end within %d s of its signal" % (process.args[0], PATIENCE_S))
        process.kill()
        return process.wait()


# --- the machine: display, keyring, environment -------------------------------------------------

for d in ("run", "state", "config", "cache", "data"):
    os.makedirs(os.path.join(home, d), mode=0o700, exist_ok=True)
env = dict(os.environ)
env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"), XDG_STATE_HOME=os.path.join(home, "state"),
           XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
           XDG_DATA_HOME=os.path.join(home, "data"))
for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL"):
    env.pop(name, None)

read_display, write_display = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_display), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                        pass_fds=(write_display,), stderr=subprocess.DEVNULL, start_new_session=True)
children.append(xvfb)
os.close(write_display)
display = b""
while not display.endswith(b"\n"):
    chunk = os.read(read_display, 16)
    if not chunk:
        break
    display += chunk
env["DISPLAY"] = ":" + display.decode().strip()

keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"], env=env,
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
children.append(keyring)
keyring.stdin.write(b"throwaway-road-password")
keyring.stdin.close()


def keyring_up():
    answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
                            env=env, capture_output=True, text=True)
    return "boolean true" in answer.stdout


until("keyring on the private session bus", keyring_up)

# --- the fake cloud and its control calls --------------------------------------------------------

state_file = os.path.join(home, "state", "fake-cloud.json")
cloud = None
base = None


def start_cloud():
    global cloud, base
    cloud = start([os.path.join(build, "tools/fake_cloud/vorlane-fake-cloud"), "--port", "0", "--quiet",
                   "--state-file", state_file], env, None)
    base = cloud.stdout.readline().decode().strip()
    if not base.startswith("http://127.0.0.1:"):
        fail("the fake cloud gave no address: " + base)
        sys.exit(finish())


def control(action, body=None):
    request = urllib.request.Request(base + "/_control/v1/" + action, data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"}, method="GET" if body is None else "POST")
    with urllib.request.urlopen(request, timeout=PATIENCE_S) as reply:
        return json.load(reply)


def received():
    return control("requests")


def operations(name):
    return received()["by_operation"].get(name, {}).get("count", 0)


def path_count(prefix):
    return sum(v["count"] for p, v in received()["by_path"].items() if p.startswith(prefix))


def scene_render_ids(scene_uid):
    """The ids of a scene's renders as the fake serves them to the account."""
    def post(path, body, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = token
        request = urllib.request.Request(base + path, data=json.dumps(body).encode(), headers=headers)
        with urllib.request.urlopen(request, timeout=PATIENCE_S) as reply:
            return json.load(reply)

    custom = control("auth/custom-token", {})["token"]
    token = post("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key",
                 {"token": custom, "returnSecureToken": True})["idToken"]
    query = ("query GetRenderFeedPeek($skip: Int, $limit: Int, $feed_filter_in: RenderFeedFilterInput!) { "
             "getRenderPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id } }")
    answer = post("/graphql", {"query": query, "operationName": "GetRenderFeedPeek",
                               "variables": {"skip": 0, "limit": 64, "feed_filter_in": {"composable_uid": scene_uid}}}, token)
    return [r["id"] for r in answer["data"]["getRenderPeekFeed"]]


def bodies(path):
    return received()["by_path"].get(path, {}).get("bodies", [])


# --- the program, its window and real input ------------------------------------------------------

hub = None


def start_hub():
    global hub
    port = base.rsplit(":", 1)[1]
    hub_env = dict(env)
    hub_env.update(VORLANE_GRAPHQL_URL=base + "/graphql", VORLANE_REST_URL=base, VORLANE_SSE_URL=base, VORLANE_AUTH_URL=base,
                   VORLANE_AUTH_API_KEY="fake-api-key", VORLANE_UPDATE_URL=base, VORLANE_ADDON_INDEX_URL=base,
                   VORLANE_CDN_DOMAIN_MARKER="127.0.0.1:%s/" % port,
                   VORLANE_CRASH_DSN="http://0123456789abcdef0123456789abcdef@127.0.0.1:%s/1" % port)
    hub = start([os.path.join(build, "host/vorlane-hub")], hub_env, os.path.join(home, "hub.log"))


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True, text=True).stdout


def windows():
    """(x, y, width, height) of each window of the program's name (Qt makes a few unmapped ones)."""
    found = []
    for wid in xdotool("search", "--onlyvisible", "--name", "^Vorlane Hub$").split():
        shape = {}
        for line in xdotool("getwindowgeometry", "--shell", wid).splitlines():
            key, _, value = line.partition("=")
            shape[key] = int(value) if value.isdigit() else value
        found.append((shape.get("X", 0), shape.get("Y", 0), shape.get("WIDTH", 0), shape.get("HEIGHT", 0)))
    return found


def window():
    """The program's largest window, or None."""
    return max(windows(), key=lambda w: w[2] * w[3], default=None)


def window_of_size(size):
    return next((w for w in windows() if (w[2], w[3]) == size), None)


def click(x, y, settle=True, answer=None):
    """A real click at (x, y) of the window, once what the last one started has ended. Given
    `answer`, a region of the window the click changes, it returns once that region has changed: a
    program slowed by load draws its answer late, and until then a still screen is the old one."""
    if settle:
        still_screen()
    before = frame(answer) if answer else None
    w = window()
    xdotool("mousemove", w[0] + x, w[1] + y)
    xdotool("click", 1)
    if answer:
        until("answer to the click at %d,%d" % (x, y), lambda: len(now := frame(answer)) > 0 and now != before)


def frame(region=None):
    """The screen's pixels, or those of (x, y, width, height) of the window."""
    crop = []
    if region:
        w = window()
        crop = ["-vf", "crop=%d:%d:%d:%d" % (region[2], region[3], w[0] + region[0], w[1] + region[1])]
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-i", env["DISPLAY"], "-frames:v", "1"]
                          + crop + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"], env=env, capture_output=True).stdout


def still_screen(region=None):
    """The screen (or a region of the window) once two captures a moment apart are the same: pages
    and their animations have ended. Busy indicators never stop, so a page that shows one is
    compared where it has none."""
    last = [frame(region)]

    def same():
        now = frame(region)
        done = now == last[0] and len(now) > 0
        last[0] = now
        return done

    return until("still screen", same)


shot_number = [0]


def shoot(step, region=None):
    still_screen(region)
    shot_number[0] += 1
    path = os.path.join(shots, "road_%02d_%s.png" % (shot_number[0], step))
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-i", env["DISPLAY"], "-frames:v", "1", path],
                   env=env)
    print("road: " + os.path.basename(path), flush=True)


def finish():
    for process in reversed(children):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
    if failures:
        log = os.path.join(home, "hub.log")
        if os.path.exists(log):
            print("--- vorlane-hub's output ---\n" + open(log, errors="replace").read()[-4000:])
        print("road: %d failure(s); home kept at %s" % (len(failures), home))
        return 1
    shutil.rmtree(home, ignore_errors=True)
    print("road: passed")
    return 0


# --- the road ------------------------------------------------------------------------------------

try:
    for old in os.listdir(shots):
        if old.startswith("road_"):
            os.remove(os.path.join(shots, old))
    start_cloud()
    start_hub()

    # Sign-in: the QR code, confirmed by the phone (the control call).
    until("sign-in window", lambda: window_of_size(SIGN_IN_SIZE))
    until("login token", lambda: operations("CreateLoginToken") >= 1)
    shoot("sign_in_qr")
    control("login-tokens/approve", {})
    until("main window", lambda: window_of_size(MAIN_SIZE))
    until("scenes list", lambda: operations("GetComposableFeedPeek") >= 1)
    shoot("scenes_list")

    # A scene page: its takes are listed and download, the version's sky with them.
    click(289, 139, answer=PAGE_TITLE)  # Harbour Light, the first row
    until("the scene's takes", lambda: operations("GetTakeFeedPeek") >= 1)
    until("take files", lambda: path_count("/_storage/files/takes/") >= 6)
    until("sky file", lambda: path_count("/_storage/files/seeds/harbour-sky.hdr") >= 1)
    shoot("scene_page_takes")

    # A render of the still portrait take, from its row's Render button.
    click(1066, 437, answer=DIALOG_TOP)  # Quay, morning: Render
    shoot("render_dialog")
    click(699, 537)  # the dialog's Render
    created = until("render created", lambda: bodies("/render-api/v2/renders/create-still"))
    if created and (created[0].get("take_id"), created[0].get("composable_version_id")) != (7010, 3112):
        fail("the render asked for another take or version: %s" % created[0])
    shoot("render_started")

    # The jobs panel shows it; the fake moves it on stage by stage until it lands.
    jobs_before = operations("GetJobsFeed")
    click(1045, 36)  # the jobs indicator, left of the credits pill
    until("jobs panel", lambda: operations("GetJobsFeed") > jobs_before)
    shoot("jobs_panel_queued", PANEL_HEAD)
    render_id = control("render-api/state", {})["created"][0]["render_id"]
    states = []
    for _ in range(4):
        states.append(control("renders/advance", {"render_id": render_id})["status"]["status_type"])
        if states[-1] == "RenderingRenderStatus":
            shoot("jobs_panel_rendering", PANEL_HEAD)
    if states != ["PreparingRenderStatus", "RenderingRenderStatus", "PackagingRenderStatus", "DefaultRenderStatus"]:
        fail("the render went through %s" % states)
    shoot("jobs_panel_landed", PANEL_HEAD)

    # It lands in the scene's renders, and its page shows it.
    click(1126, 23, settle=False, answer=PAGE_TITLE)  # close the panel
    click(348, 184)  # the Renders tab
    until("renders list", lambda: operations("GetRenderFeedPeek") >= 1)
    until("the new render's thumbnail", lambda: path_count("/_storage/files/renders/%d/" % render_id) >= 1)
    shoot("scene_page_renders")
    shown = path_count("/_storage/files/renders/%d/" % render_id)
    click(426, 242)  # the newest render
    until("the render's picture", lambda: path_count("/_storage/files/renders/%d/" % render_id) > shown)
    shoot("render_page")
    # The seeded video render plays: its HLS playlist and segments come from the fake.
    click(256, 35, answer=PAGE_TITLE)  # back to the renders
    click(426, 340)  # Render of Pier walk
    until("the video's segments", lambda: path_count("/_storage/files/renders/9111/hls_hq/") >= 2
          and any(p.endswith(".ts") for p in received()["by_path"] if p.startswith("/_storage/files/renders/9111/")))
    shoot("render_page_video", PANEL_HEAD)
    click(256, 35, settle=False)

    # The assets tab, its thumbnails from the fake.
    click(92, 123)
    until("asset thumbnails", lambda: path_count("/_storage/files/seeds/lantern-thumb.jpg") >= 1
          and path_count("/_storage/files/seeds/garden-thumb.jpg") >= 1)
    shoot("assets")

    click(80, 167, answer=PAGE_TITLE)
    shoot("settings")

    # Sign-out, and a new QR code; then sign in again.
    click(105, 685, answer=LOGOUT_ITEM)  # the profile
    shoot("profile_menu")
    click(34, 639)  # Logout
    until("the sign-in window again", lambda: window_of_size(SIGN_IN_SIZE))
    until("a new login token", lambda: operations("CreateLoginToken") >= 2)
    shoot("signed_out")
    control("login-tokens/approve", {})
    until("main window again", lambda: window_of_size(MAIN_SIZE))
    shoot("signed_in_again")

    # Quit, as the desktop ends a program; the fake cloud ends too and keeps its state.
    if stop(hub) != 0:
        fail("vorlane-hub did not end with 0")
    if stop(cloud) != 0:
        fail("the fake cloud did not end with 0")
    if not os.path.exists(state_file):
        fail("the fake cloud kept no state file")

    # Started again: the keyring's refresh token and the kept cloud open the main window.
    start_cloud()
    start_hub()
    # Nobody approves a code now: the main window is the stored sign-in's. A keyring slower than
    # the start's patience (a loaded machine) lets the sign-in page ask for a code meanwhile, and
    # the sign-in read late still wins; that the start waits for a keyring in time is for the
    # sign-in tests, whose clock is the test's.
    until("main window after the restart", lambda: window_of_size(MAIN_SIZE))
    until("scenes list after the restart", lambda: operations("GetComposableFeedPeek") >= 1)
    if path_count("/securetoken.googleapis.com/v1/token") < 1:
        fail("the second start did not refresh its stored sign-in")
    shoot("restored")
    click(289, 139, answer=PAGE_TITLE)
    until("the scene after the restart", lambda: operations("GetTakeFeedPeek") >= 1)
    click(348, 184)
    until("renders after the restart", lambda: operations("GetRenderFeedPeek") >= 1)
    if render_id not in scene_render_ids("c_harbour_light"):
        fail("the kept cloud lost the render made before the restart")
    shoot("restored_renders")
    if stop(hub) != 0:
        fail("vorlane-hub did not end with 0 the second time")
except Exception as error:  # a broken step ends the road with what it saw
    fail("%s: %s" % (type(error).__name__, error))

sys.exit(finish())
