# Shapes for the model scripts, written in the game's axes (x right, y up, z forward, metres):
# Blender's z is up and its y forward, so a point (x, y, z) here is (x, z, y) there.
import math
import os
import sys

import bpy


def start():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def to_blender(p):
    x, y, z = p
    return (x, z, y)


def along(points, r0, r1, step=0.003):
    """Balls every step metres along a polyline, their radius going from r0 to r1."""
    lengths = [math.dist(a, b) for a, b in zip(points, points[1:])]
    total = sum(lengths)
    balls, walked = [], 0.0
    for (a, b), length in zip(zip(points, points[1:]), lengths):
        n = max(1, round(length / step))
        for i in range(n):
            t = i / n
            p = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
            balls.append((p, r0 + (r1 - r0) * (walked + length * t) / total))
        walked += length
    balls.append((points[-1], r1))
    return balls


def arc(centre, radius, y, degrees_from, degrees_to, count):
    """Points on a horizontal circle around centre at height y, by angle in degrees (0 is +x, 90 is +z)."""
    cx, cz = centre
    out = []
    for i in range(count):
        a = math.radians(degrees_from + (degrees_to - degrees_from) * i / (count - 1))
        out.append((cx + radius * math.cos(a), y, cz + radius * math.sin(a)))
    return out


# A lone metaball's surface lies at about this share of its radius.
SURFACE_SHARE = 0.6


def blob(name, balls, resolution=0.0012, keep=0.25):
    """One smooth mesh from metaballs ((x, y, z), radius of the surface), its triangles decimated
    to keep of them."""
    meta = bpy.data.metaballs.new(name)
    meta.resolution = resolution
    meta.render_resolution = resolution
    meta.threshold = 0.6
    holder = bpy.data.objects.new(name, meta)
    bpy.context.collection.objects.link(holder)
    for centre, radius in balls:
        element = meta.elements.new()
        element.co = to_blender(centre)
        element.radius = radius / SURFACE_SHARE
    bpy.context.view_layer.update()
    mesh = bpy.data.meshes.new_from_object(holder.evaluated_get(bpy.context.evaluated_depsgraph_get()))
    mesh.name = name
    bpy.data.objects.remove(holder)
    part = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(part)
    decimate = part.modifiers.new("decimate", "DECIMATE")
    decimate.ratio = keep
    smooth(part)
    return part


def tube(name, radius_bottom, radius_top, y_bottom, y_top, segments=20, angle=40):
    """A capped tube along y, smooth around and sharp at its rims."""
    bpy.ops.mesh.primitive_cone_add(vertices=segments, radius1=radius_bottom, radius2=radius_top,
                                    depth=y_top - y_bottom, location=to_blender((0, (y_bottom + y_top) / 2, 0)))
    part = bpy.context.active_object
    part.name = name
    part.data.name = name
    smooth(part, angle)
    return part


def band(name, radius, segments=10):
    """A strand of rubber one metre long from the origin back along -z, for its node's z scale to
    stretch."""
    bpy.ops.mesh.primitive_cylinder_add(vertices=segments, radius=radius, depth=1)
    part = bpy.context.active_object
    part.name = name
    part.data.name = name
    part.rotation_euler = (math.radians(90), 0, 0)
    part.location = to_blender((0, 0, -0.5))
    smooth(part, 60)
    return part


def smooth(part, angle=180):
    for polygon in part.data.polygons:
        polygon.use_smooth = True
    part.data.use_auto_smooth = angle < 180
    part.data.auto_smooth_angle = math.radians(angle)


def export(path):
    """Writes every part, its transform applied, to a binary glTF: meshes named as the parts."""
    for part in bpy.context.scene.objects:
        part.select_set(True)
    bpy.context.view_layer.objects.active = next(iter(bpy.context.scene.objects))
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_apply=True, export_normals=True,
                              export_texcoords=False, export_materials="NONE", export_yup=True)
    print("wrote", os.path.normpath(path), [p.name for p in bpy.context.scene.objects], file=sys.stderr)


def output_path(default):
    """The file after '--' on Blender's command line, or default."""
    argv = sys.argv
    return argv[argv.index("--") + 1] if "--" in argv else default
