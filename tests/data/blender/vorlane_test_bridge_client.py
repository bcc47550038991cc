# A whole add-on conversation with the hub from inside Blender: it listens for notices on its own
# port, connects with the connection id it was given, beats while it works, asks for the takes and
# the scene information, saves the .blend and asks the hub to save the scene, then collects the
# notices until the new version arrives. What it got goes to a JSON file; it stops beating and
# stays up until the test lets it go, so the hub has to drop it by its silence.
import json
import os
import threading
import time
import traceback
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import bpy

port = int(os.environ["VORLANE_APP_PORT"])
connection_id = os.environ["VORLANE_APP_CONNECTION_ID"]
composable_uid = os.environ["VORLANE_TEST_COMPOSABLE_UID"]
out_path = os.environ["VORLANE_TEST_CLIENT_OUT"]
release_path = out_path + ".release"
new_content_version = int(os.environ["VORLANE_TEST_NEW_CONTENT_VERSION"])

got = {"notices": [], "beats": 0, "beat_failures": []}
lock = threading.Condition()


class NoticeHandler(BaseHTTPRequestHandler):
    # The hub's notices come with a lower-case method, which only this name receives.
    def do_post(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with lock:
            got["notices"].append({"method": self.command, "path": self.path,
                                   "content_type": self.headers.get("Content-Type"),
                                   "message": json.loads(body.decode("utf-8"))})
            lock.notify_all()
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


listener = ThreadingHTTPServer(("127.0.0.1", 0), NoticeHandler)
threading.Thread(target=listener.serve_forever, daemon=True).start()


def send(message):
    request = urllib.request.Request(
        "http://127.0.0.1:%d/" % port, data=json.dumps(message).encode("utf-8"), method="POST",
        headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        text = reply.read().decode("utf-8")
    # Some answers are plain text.
    try:
        return json.loads(text)
    except ValueError:
        return text


stop_beating = threading.Event()


def beat():
    while True:
        try:
            answer = send({"jdi_key": "ConnectionJdi", "event": {"key": "heartbeat_request", "data": {
                "connection_id": connection_id}}})
            with lock:
                got["beats"] += 1
                if not isinstance(answer, dict) or answer["event"]["key"] != "heartbeat_response":
                    got["beat_failures"].append(answer)
        except Exception as e:  # the test reads the failures
            with lock:
                got["beat_failures"].append(repr(e))
        if stop_beating.wait(0.5):
            return


def newest_is_new_version():
    for notice in got["notices"]:
        info = notice["message"]["event"]["data"]["info_result"]
        if not info["updating"] and info["backend_content_version"] == new_content_version:
            return True
    return False


try:
    got["connect"] = send({"jdi_key": "ConnectionJdi", "event": {"key": "connection_request", "data": {
        "software_platform": {}, "composable_uid": composable_uid, "connection_id": connection_id,
        "plugin_port": listener.server_address[1]}}})
    beater = threading.Thread(target=beat)
    beater.start()
    got["takes"] = send({"jdi_key": "TakeJdi", "event": {"key": "take_feed_request", "data": {
        "composable_uid": composable_uid, "composable_version_uid": "cv_elsewhere",
        "blend_file_path": bpy.data.filepath}}})
    got["info"] = send({"jdi_key": "ComposableJdi", "event": {"key": "composable_info_request", "data": {
        "composable_uid": composable_uid, "composable_version_uid": "cv_elsewhere"}}})

    # The user's edit, saved where the scene was opened from.
    marker = bpy.data.objects.new("VorlaneTestMarker", None)
    bpy.context.scene.collection.objects.link(marker)
    bpy.ops.wm.save_mainfile()
    got["save"] = send({"jdi_key": "ComposableJdi", "event": {"key": "composable_save_request", "data": {
        "composable_uid": composable_uid, "blend_file_path": bpy.data.filepath}}})

    with lock:
        lock.wait_for(newest_is_new_version, timeout=120)
    stop_beating.set()
    beater.join()
except Exception:
    got["failure"] = traceback.format_exc()
    stop_beating.set()

with lock:
    text = json.dumps(got)
with open(out_path + ".part", "w") as f:
    f.write(text)
os.replace(out_path + ".part", out_path)

deadline = time.monotonic() + 120
while not os.path.exists(release_path) and time.monotonic() < deadline:
    time.sleep(0.05)
listener.shutdown()
