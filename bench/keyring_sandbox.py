"""What the sign-in benches share: running in a keyring sandbox of their own, and a fake cloud with
the hub's environment pointing at it."""
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def enter(mode):
    """Runs this script again inside tests/app/platform/keyring/run_with_keyring.sh MODE, unless it
    already runs there."""
    if os.environ.get("VORLANE_KEYRING_SANDBOX") != mode:
        wrapper = os.path.join(root, "tests/app/platform/keyring/run_with_keyring.sh")
        sys.exit(subprocess.call([wrapper, mode, sys.executable] + sys.argv))


def start_cloud(build, **more):
    """The fake cloud on a free port, offscreen: (process, base address, the hub's environment with
    `more` added)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cloud = subprocess.Popen([os.path.join(build, "tools/fake_cloud/vorlane-fake-cloud"), "--port", "0", "--quiet"],
                             env=env, stdout=subprocess.PIPE)
    base = cloud.stdout.readline().decode().strip()
    port = base.rsplit(":", 1)[1]
    hub_env = dict(env, VORLANE_GRAPHQL_URL=base + "/graphql", VORLANE_REST_URL=base, VORLANE_SSE_URL=base,
                   VORLANE_AUTH_URL=base, VORLANE_AUTH_API_KEY="fake-api-key", VORLANE_UPDATE_URL=base,
                   VORLANE_ADDON_INDEX_URL=base, VORLANE_CDN_DOMAIN_MARKER="127.0.0.1:%s/" % port,
                   VORLANE_CRASH_DSN="http://0123456789abcdef0123456789abcdef@127.0.0.1:%s/1" % port, **more)
    return cloud, base, hub_env
