# What the link add-on does in a Blender the hub opened a scene in: connect with the connection id
# it was given, then beat until the test lets Blender quit (it creates the quit file).
import json
import os
import socket
import time
import urllib.request

port = int(os.environ["VORLANE_APP_PORT"])
connection_id = os.environ["VORLANE_APP_CONNECTION_ID"]
quit_file = os.environ["VORLANE_TEST_QUIT_FILE"]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)


def send(message):
    request = urllib.request.Request(
        "http://127.0.0.1:%d/" % port, data=json.dumps(message).encode("utf-8"), method="POST",
        headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return reply.read().decode("utf-8")


connected = send({"jdi_key": "ConnectionJdi", "event": {"key": "connection_request", "data": {
    "software_platform": {}, "composable_uid": os.environ["VORLANE_TEST_SCENE_UID"],
    "connection_id": connection_id, "plugin_port": listener.getsockname()[1]}}})
print("connect", connected, flush=True)
assert json.loads(connected)["event"]["data"]["accepted"] is True, connected
deadline = time.time() + 120
while not os.path.exists(quit_file) and time.time() < deadline:
    send({"jdi_key": "ConnectionJdi", "event": {"key": "heartbeat_request", "data": {"connection_id": connection_id}}})
    time.sleep(0.2)
