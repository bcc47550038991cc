# Startup script for the tests' Blender home: gives a Blender without extension repositories what
# the add-on install script asks of one, so the real script runs in a real Blender. The package
# is fetched from the repository's index, checked against the index's size and sha256, and
# unpacked into the user add-ons folder.
import hashlib
import io
import json
import os
import shutil
import urllib.parse
import urllib.request
import zipfile

import bpy


class _TestRepo:
    def __init__(self, remote_url):
        self.remote_url = remote_url
        self.directory = bpy.utils.user_resource('SCRIPTS', path="addons", create=True)


class _TestExtensions:
    repos = []


def _repo_at(directory):
    for repo in _TestExtensions.repos:
        if repo.directory == directory:
            return repo
    return None


class TEST_OT_extension_repo_add(bpy.types.Operator):
    bl_idname = "preferences.extension_repo_add"
    bl_label = "Add Remote Repository"
    remote_url: bpy.props.StringProperty()

    def execute(self, context):
        _TestExtensions.repos.append(_TestRepo(self.remote_url))
        return {'FINISHED'}


class TEST_OT_package_uninstall(bpy.types.Operator):
    bl_idname = "extensions.package_uninstall"
    bl_label = "Uninstall"
    pkg_id: bpy.props.StringProperty()
    repo_directory: bpy.props.StringProperty()

    def execute(self, context):
        shutil.rmtree(os.path.join(self.repo_directory, self.pkg_id), ignore_errors=True)
        return {'FINISHED'}


class TEST_OT_package_install(bpy.types.Operator):
    bl_idname = "extensions.package_install"
    bl_label = "Install"
    pkg_id: bpy.props.StringProperty()
    repo_directory: bpy.props.StringProperty()

    def execute(self, context):
        repo = _repo_at(self.repo_directory)
        try:
            index_url = repo.remote_url + "/index.json"
            with urllib.request.urlopen(index_url, timeout=30) as reply:
                index = json.loads(reply.read())
            entry = [e for e in index["data"] if e["id"] == self.pkg_id][-1]
            archive_url = urllib.parse.urljoin(index_url, entry["archive_url"])
            with urllib.request.urlopen(archive_url, timeout=30) as reply:
                archive = reply.read()
            if len(archive) != entry["archive_size"]:
                raise ValueError("archive size differs from the index")
            if "sha256:" + hashlib.sha256(archive).hexdigest() != entry["archive_hash"]:
                raise ValueError("archive checksum differs from the index")
            target = os.path.join(self.repo_directory, self.pkg_id)
            os.makedirs(target, exist_ok=True)
            zipfile.ZipFile(io.BytesIO(archive)).extractall(target)
        except Exception as error:
            print("ERROR Install failed:", error)
            return {'CANCELLED'}
        print('STATUS Installed "%s"' % self.pkg_id)
        return {'FINISHED'}


_classes = (TEST_OT_extension_repo_add, TEST_OT_package_uninstall, TEST_OT_package_install)


def register():
    bpy.types.Preferences.extensions = property(lambda self: _TestExtensions)
    for cls in _classes:
        bpy.utils.register_class(cls)


def unregister():
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
