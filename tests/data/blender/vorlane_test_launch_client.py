# The link add-on's first steps, as a Blender started by the hub takes them: connect with the
# connection id it was given, beat once, then let Blender quit.
import json
import os
import socket
import urllib.request

port = int(os.environ["VORLANE_APP_PORT"])
connection_id = os.environ["VORLANE_APP_CONNECTION_ID"]
# The add-on's own listener: only its port is needed here.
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
    "software_platform": {}, "composable_uid": "c_courtyard_dusk", "connection_id": connection_id,
    "plugin_port": listener.getsockname()[1]}}})
print("connect", connected, flush=True)
# A refused step fails the run, and Blender's exit code says so.
assert json.loads(connected)["event"]["data"]["accepted"] is True, connected
beat = send({"jdi_key": "ConnectionJdi", "event": {"key": "heartbeat_request", "data": {
    "connection_id": connection_id}}})
print("beat", beat, flush=True)
assert json.loads(beat)["event"]["key"] == "heartbeat_response", beat
