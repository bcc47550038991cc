# A stand-in add-on the fake add-on repository serves: it only tells Blender who it is.
bl_info = {
    "name": "Vorlane Link",
    "version": (1, 2, 0),
    "blender": (3, 4, 0),
    "category": "System",
}


def register():
    pass


def unregister():
    pass
