# Makes app/assets/blend_files/vorlane_compositing.blend, the compositing file shipped to the add-ons:
#   HOME=$(mktemp -d) blender -b --factory-startup --python make_compositing_blend.py -- <out.blend>

import bpy, sys
out = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.name = "VorlaneCompositing"
scene.use_nodes = True
tree = scene.node_tree
for n in list(tree.nodes):
    tree.nodes.remove(n)
take = tree.nodes.new("CompositorNodeImage"); take.name = "Take"; take.location = (-400, 100)
backplate = tree.nodes.new("CompositorNodeImage"); backplate.name = "Backplate"; backplate.location = (-400, -150)
over = tree.nodes.new("CompositorNodeAlphaOver"); over.location = (-100, 0)
comp = tree.nodes.new("CompositorNodeComposite"); comp.location = (200, 0)
tree.links.new(backplate.outputs["Image"], over.inputs[1])
tree.links.new(take.outputs["Image"], over.inputs[2])
tree.links.new(over.outputs["Image"], comp.inputs["Image"])
bpy.ops.wm.save_as_mainfile(filepath=out, compress=True)
