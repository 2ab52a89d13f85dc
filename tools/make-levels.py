#!/usr/bin/env python3
"""Writes the bundled levels, data/Levels/Level_N.json, from their descriptions in tools/levels/Level_N.json.

Each level is a corridor that the character walks along from station to station; at every station it
turns to face a room (floor, walls, furniture) in which the rats run. A room is put together from set
pieces (a table, benches, a shelf, a fence, a dais, drain pipes, wall ledges) and props; a description
names them with their places, the rats, and the doorways between the rooms, and this script derives
the rest (heights, links, names, the corridor). tools/levels/README.md describes the format. The
written files are committed and stay hand-editable, but a test requires that this script writes them
byte for byte: carry a hand edit over into the description. Needs only Python 3.
"""
import argparse
import inspect
import io
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DESCRIPTIONS = os.path.join(ROOT, "tools", "levels")
OUT = os.path.join(ROOT, "data", "Levels")
TEMPLATES = os.path.join(ROOT, "data", "Templates")

SPACING = 12.0  # between two stations along the corridor [Units: m]
FLOOR_Y = 0.2  # top of a room's floor [Units: m]
ROOM_HALF_WIDTH = 4.0  # the floor runs from -this to +this across [Units: m]
ROOM_NEAR, ROOM_FAR = 1.5, 10.5  # the floor's near and far edge ahead of the stand point [Units: m]
WALL_HEIGHT = 2.0  # low enough that the sky shows over the rooms from the corridor [Units: m]

# The palette: every level is built from these few colours so that the parts read at a glance.
FLOOR = "#8C7B63"
FLOOR_FAR = "#857459"
WALL = "#C9BBA3"
SKIRTING = "#6E6253"
ROAD = "#B5A58A"
WOOD = "#9C7A54"
DARK_WOOD = "#6E5238"
CRATE = "#B08850"
CRATE_EDGE = "#7E5F35"
BARREL = "#B03A2E"
BAND = "#E0C040"
GLASS = "#7FC8A8B0"
PANE = "#A9D8EE90"
PIPE = "#5A6068"
HOLE = "#1A1A1A"
DOOR = "#8A5A33"
FUEL = "#C0281E"
RAT = "#6B5E55"
RAT_PINK = "#D89A94"
RAT_PAW = "#4E443E"
EYE = "#101010"


def box(name, position, scale, colour, collider=True, **extra):
    components = [{"type": "BoxCollider"}] if collider else []
    components.append({"type": "MeshRenderer", "primitive": "Box", "material": {"color": colour}})
    node = {"name": name, "position": list(position), "scale": list(scale), "components": components}
    node.update(extra)
    return node


def shape(name, primitive, position, scale, colour, rotation=None):
    node = {"name": name, "position": list(position), "scale": list(scale)}
    if rotation:
        node["rotation"] = list(rotation)
    node["components"] = [{"type": "MeshRenderer", "primitive": primitive, "material": {"color": colour}}]
    return node


def surface(name, children, position=(0, 0, 0), climb=0.25):
    return {"name": name, "position": list(position),
            "components": [{"type": "NavSurface", "agentRadius": 0.2, "agentHeight": 0.35, "agentClimb": climb}],
            "children": children}


class Station:
    """One stop of the character and the room it aims into; set pieces add surfaces, links and props."""

    def __init__(self, index, yaw=0):
        self.index = index
        self.name = "Station%d" % index
        self.yaw = yaw
        self.surfaces = []  # names below the station
        self.links = []
        self.objects = []
        self.insects = []
        self.targets = []
        self.floor_parts = []  # colliders baked into the floor, so that rats go round them
        self.split_floor = False
        self.animation_stage = False
        self.arm = 1.6
        self.clamp = None
        self.bounds = (ROOM_HALF_WIDTH, ROOM_NEAR, ROOM_FAR)  # the floor's half width, near and far edge [Units: m]

    def path(self, name):
        return "%s/%s" % (self.name, name)

    def link(self, name, start, end, jump, bidirectional=False, module_size=(0.7, 0.5, 0.8)):
        self.objects.append({"name": name + "Link", "components": [
            {"type": "NavLink", "startPoint": list(start), "endPoint": list(end), "bidirectional": bidirectional,
             "snapRadius": 0.4}]})
        self.links.append(name + "Link")
        ends = [("", start)] + ([("Back", end)] if bidirectional else [])
        # A rat takes a link from up to its snap radius away: the module reaches that far round the end.
        module_size = (max(module_size[0], 0.9), module_size[1], max(module_size[2], 0.9))
        for suffix, point in ends:
            self.objects.append({"name": name + "Module" + suffix, "tag": "LinkModule",
                                 "position": [point[0], point[1] + 0.25, point[2]],
                                 "components": [{"type": "BoxCollider", "isTrigger": True, "size": list(module_size)},
                                                {"type": "AgentJump", "jumpData": "jump/" + jump}]})

    def target(self, position):
        name = "T%d" % len(self.targets)
        self.targets.append({"name": name, "position": list(position)})
        return self.path("Targets/" + name)


# Set pieces. Each takes the station and where it stands in the room (x across, z away from the stand point).

def table_object():
    """A table the rats climb onto, as its template holds it."""
    legs = [shape("Leg%d" % i, "Box", (sx * 1.12, 0.36, sz * 0.72), (0.07, 0.72, 0.07), DARK_WOOD)
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    return surface("Table", [box("Top", (0, 0.76, 0), (2.4, 0.08, 1.6), WOOD)] + legs, climb=0.4)


def table(st, x, z, name="Table"):
    top = FLOOR_Y + 0.8
    st.objects.append(placed_from("Templates/Table", name, (x, FLOOR_Y, z)))
    st.surfaces.append(name)
    st.link(name + "Climb", (x - 1.8, FLOOR_Y, z), (x - 0.9, top, z), "Climb")
    st.link(name + "Fall", (x + 0.9, top, z), (x + 1.8, FLOOR_Y, z), "Fall", module_size=(0.5, 0.5, 1))
    return top


def benches(st, z):
    """Two benches with a gap between them that the rats leap; they get up by climbing."""
    top = FLOOR_Y + 0.6
    for side, name in ((-1, "BenchA"), (1, "BenchB")):
        st.objects.append(placed_from("Templates/Bench", name, (side * 1.6, FLOOR_Y, z)))
        st.surfaces.append(name)
    # One way each, side by side: a two-way link would also join the floor under the gap's far end.
    st.link("GapOver", (-0.75, top, z - 0.3), (0.75, top, z - 0.3), "Jump", module_size=(0.5, 0.5, 0.5))
    st.link("GapBack", (0.75, top, z + 0.3), (-0.75, top, z + 0.3), "Jump", module_size=(0.5, 0.5, 0.5))
    st.link("BenchClimb", (-3.4, FLOOR_Y, z), (-2.3, top, z), "Climb")
    st.link("BenchFall", (2.3, top, z), (3.4, FLOOR_Y, z), "Fall", module_size=(0.5, 0.5, 0.9))
    return top


def bench_object():
    """A bench, as its template holds it."""
    legs = [shape("Leg%d" % i, "Box", (sx * 0.9, 0.27, sz * 0.6), (0.08, 0.54, 0.08), DARK_WOOD)
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    return surface("Bench", [box("Seat", (0, 0.57, 0), (2.0, 0.06, 1.4), WOOD)] + legs, climb=0.4)


def shelf(st, z=ROOM_FAR - 0.65):
    """A high shelf on the far wall: the rats climb the wall to it and dive from its end to the floor."""
    top = 1.5
    st.objects.append(surface("Shelf", [box("Board", (0, top - 0.04, 0), (3.4, 0.08, 1.3), WOOD)]
                              + [shape("Bracket%d" % i, "Box", (bx, top - 0.3, 0.5), (0.06, 0.5, 0.06), DARK_WOOD)
                                 for i, bx in enumerate((-1.3, 1.3))],
                              position=(-1.9, 0, z), climb=0.4))
    st.surfaces.append("Shelf")
    st.link("WallClimb", (-3.6, FLOOR_Y, z - 1.2), (-3.1, top, z), "Climb")
    st.link("Dive", (-0.45, top, z), (1.6, FLOOR_Y, z - 3.0), "Diving", module_size=(0.5, 0.5, 0.8))
    return top


def fence(st, z=6.0):
    """A low fence across the room: two floors, crossed by hurdling it."""
    st.split_floor = True
    st.fence_z = z
    st.objects.append(box("Fence", (0, FLOOR_Y + 0.2, z), (2 * ROOM_HALF_WIDTH, 0.4, 0.1), DARK_WOOD))
    for i, px in enumerate((-3.0, -1.0, 1.0, 3.0)):
        st.objects.append(shape("Post%d" % i, "Box", (px, FLOOR_Y + 0.25, z), (0.12, 0.5, 0.14), WOOD))
    # One way each: over on the left, back on the right.
    st.link("HurdleOver", (-2.0, FLOOR_Y, z - 0.7), (-2.0, FLOOR_Y, z + 0.7), "Hurdle", module_size=(0.9, 0.5, 0.6))
    st.link("HurdleBack", (2.0, FLOOR_Y, z + 0.7), (2.0, FLOOR_Y, z - 0.7), "Hurdle", module_size=(0.9, 0.5, 0.6))


def dais(st, x, z):
    """A low stage that the rats walk up onto over a plank."""
    top = FLOOR_Y + 0.35
    st.floor_parts.append(box("Dais", (x, FLOOR_Y + 0.175, z), (2.0, 0.35, 1.6), CRATE_EDGE))
    st.objects.append(shape("Plank", "Box", (x - 1.35, FLOOR_Y + 0.17, z), (0.9, 0.04, 0.4), WOOD, rotation=(0, 0, 22)))
    st.link("Plank", (x - 1.9, FLOOR_Y, z), (x - 0.7, top, z), "Walk", bidirectional=True, module_size=(0.8, 0.6, 0.8))
    return top


def pipes(st, z_left=8.0, z_right=4.0):
    """Two drain mouths low on the side walls, joined out of sight: a rat goes in one and comes out of the other."""
    for name, x, z in (("PipeL", -ROOM_HALF_WIDTH + 0.15, z_left), ("PipeR", ROOM_HALF_WIDTH - 0.15, z_right)):
        st.objects.append(shape(name, "Cylinder", (x, FLOOR_Y + 0.22, z), (0.5, 0.15, 0.5), PIPE, rotation=(0, 0, 90)))
        st.objects.append(shape(name + "Hole", "Cylinder", (x + (0.16 if x < 0 else -0.16), FLOOR_Y + 0.22, z),
                                (0.38, 0.01, 0.38), HOLE, rotation=(0, 0, 90)))
    st.link("Drain", (-ROOM_HALF_WIDTH + 0.6, FLOOR_Y, z_left), (ROOM_HALF_WIDTH - 0.6, FLOOR_Y, z_right), "Teleport",
            bidirectional=True, module_size=(0.8, 0.5, 0.8))


def ledges(st, z=7.5):
    """Two ledges high on the side walls: the rats climb to the left one and glide across the room to the right."""
    top = 1.4
    for side, name in ((-1, "LedgeL"), (1, "LedgeR")):
        st.objects.append(surface(name, [box("Board", (0, top - 0.04, 0), (1.4, 0.08, 2.6), WOOD)],
                                  position=(side * (ROOM_HALF_WIDTH - 0.7), 0, z), climb=0.4))
        st.surfaces.append(name)
    st.link("LedgeClimb", (-2.1, FLOOR_Y, z + 0.6), (-3.3, top, z + 0.6), "Climb")
    st.link("Glide", (-2.95, top, z - 0.5), (2.95, top, z - 0.5), "Fly", module_size=(0.5, 0.5, 0.8))
    st.link("LedgeFall", (2.95, top, z + 0.6), (2.0, FLOOR_Y, z + 0.6), "Fall", module_size=(0.5, 0.5, 0.8))
    return top


# Props.

def crate(st, x, y, z, size=0.6, name=None):
    name = name or "Crate%d" % sum(o["name"].startswith("Crate") for o in st.objects)
    st.objects.append({"name": name, "position": [x, y + size / 2, z], "components": [
        {"type": "Rigidbody", "mass": 4},
        {"type": "BoxCollider", "size": [size] * 3},
        {"type": "InteractableObjects", "objectType": "Moveable", "pushSound": "asset:sounds/push", "objectBody": ".", "hitDirection": [0, 0.3, 0.6],
         "upForce": 750}], "children": [
        shape("Box", "Box", (0, 0, 0), (size, size, size), CRATE),
        shape("Slat", "Box", (0, 0, -size / 2 - 0.005), (size * 0.9, size * 0.18, 0.01), CRATE_EDGE),
        shape("Edge", "Box", (0, size / 2 + 0.005, 0), (size * 0.9, 0.01, size * 0.18), CRATE_EDGE)]})


def barrel(st, x, y, z, name=None):
    name = name or "Barrel%d" % sum(o["name"].startswith("Barrel") for o in st.objects)
    st.objects.append({"name": name, "position": [x, y + 0.4, z], "components": [
        {"type": "Rigidbody", "mass": 6},
        {"type": "CapsuleCollider", "radius": 0.25, "height": 0.8},
        {"type": "InteractableObjects", "objectType": "Explosive", "pushSound": "asset:sounds/push", "objectBody": ".", "hitDirection": [0, 1, 0.4],
         "upForce": 900}], "children": [
        shape("Drum", "Cylinder", (0, 0, 0), (0.5, 0.4, 0.5), BARREL),
        shape("BandTop", "Cylinder", (0, 0.22, 0), (0.52, 0.03, 0.52), BAND),
        shape("BandLow", "Cylinder", (0, -0.22, 0), (0.52, 0.03, 0.52), BAND)]})


def bottle(st, x, y, z, name=None):
    name = name or "Bottle%d" % sum(o["name"].startswith("Bottle") for o in st.objects)
    st.objects.append({"name": name, "position": [x, y, z], "components": [
        {"type": "BoxCollider", "size": [0.16, 0.4, 0.16], "center": [0, 0.2, 0]},
        {"type": "InteractableObjects", "objectType": "Breakable", "shatterSound": "asset:sounds/shatter", "glassObj": "Templates/GlassShards",
         "glassSpawnObj": "."}], "children": [
        shape("Glass", "Cylinder", (0, 0.14, 0), (0.14, 0.14, 0.14), GLASS),
        shape("Neck", "Cylinder", (0, 0.33, 0), (0.06, 0.06, 0.06), GLASS)]})


def fuel_can(st, x, y, z, name="FuelCan"):
    """The explosive hazard: a stone into it blows up the player and fails the level."""
    st.objects.append({"name": name, "position": [x, y, z], "components": [
        {"type": "BoxCollider", "size": [0.34, 0.5, 0.34], "center": [0, 0.25, 0]},
        {"type": "BoxCollider", "isTrigger": True, "size": [0.44, 0.6, 0.44], "center": [0, 0.3, 0]},
        {"type": "ExplosiveFail", "explosionParticle": "./Blast", "flameParticle": "./Flame"}], "children": [
        shape("Can", "Cylinder", (0, 0.24, 0), (0.34, 0.24, 0.34), FUEL),
        shape("Band", "Cylinder", (0, 0.3, 0), (0.35, 0.03, 0.35), BAND),
        shape("Cap", "Cylinder", (0.07, 0.5, 0), (0.07, 0.03, 0.07), EYE),
        {"name": "Blast", "active": False, "position": [0, 0.3, 0], "components": [
            {"type": "ParticleBurst", "count": 70, "lifetime": 0.8, "speed": 4, "speedSpread": 0.7, "gravityScale": 0.2,
             "startSize": 0.3, "endSize": 0.08, "startColor": "#D8641A", "endColor": "#6A0C0000", "additive": True},
            {"type": "SoundEffect", "sound": "asset:sounds/explosion", "playOnEnable": True}], "children": [
            {"name": "Smoke", "components": [
                {"type": "ParticleBurst", "count": 40, "lifetime": 1.4, "speed": 1.6, "speedSpread": 0.6, "coneAngle": 70,
                 "gravityScale": -0.3, "startSize": 0.35, "endSize": 0.7, "startColor": "#3A3632D0",
                 "endColor": "#2A262200"}]}]},
        {"name": "Flame", "active": False, "position": [0, 0.5, 0], "components": [
            {"type": "ParticleBurst", "count": 20, "rate": 90, "lifetime": 0.7, "speed": 1.4, "speedSpread": 0.4,
             "coneAngle": 18, "gravityScale": -0.4, "startSize": 0.3, "endSize": 0.05, "startColor": "#FFB23A",
             "endColor": "#D0200000", "additive": True}]}]})


def hazard_bracket(st, x, z):
    """A fuel can on a bracket high on a side wall, out of the rats' way but in the line of a careless shot."""
    side = -1 if x < 0 else 1
    st.objects.append(shape("CanBracket", "Box", (x, 1.28, z), (0.5, 0.05, 0.5), DARK_WOOD))
    fuel_can(st, x - side * 0.05, 1.3, z)


def window_pane(name, position, yaw):
    """A pane that bursts into falling shards when a hook calls its SpawnGlass."""
    return {"name": name, "position": list(position), "rotation": [0, yaw, 0],
            "components": [{"type": "EnvironmentEvents", "glassObj": "Templates/WindowShards"}],
            "children": [shape("Pane", "Box", (0, 0, 0), (1.9, 1, 0.03), PANE)]}


def camera_shot(parent, prefix, start, end, focus, seconds=1.6):
    """A short scripted shot: the view leaves the character, glides to `end` looking at `focus`, and hands back.

    `parent` is the path of the object that the shot's three objects go under."""
    return [{"name": prefix + "Shot", "active": False, "position": list(start), "components": [
                {"type": "VirtualCamera", "priority": 30, "lens": {"fieldOfView": 55, "nearClipPlane": 0.1}},
                {"type": "CameraFollowEvent", "endPos": parent + "/" + prefix + "ShotEnd",
                 "lookAtPos": parent + "/" + prefix + "Focus",
                 "isFollow": False, "positionCurve": {"keys": [[0, 0, 0, 0], [seconds, 1, 0, 0]]},
                 "isEndPosClose": True}]},
            {"name": prefix + "ShotEnd", "position": list(end)},
            {"name": prefix + "Focus", "position": list(focus)}]


def doorway(after, window=False, shot=False):
    """The partition between the room of station `after` and the next one, with a door across the corridor.

    Walking up to it, the character enters a zone that swings the door open (and, if asked, bursts the
    window beside it and cuts to a short camera shot of both)."""
    name = "Doorway%d" % after
    x = after * SPACING + SPACING / 2
    wall = lambda n, y0, y1, z0, z1: box(n, (0, (y0 + y1) / 2, (z0 + z1) / 2), (0.2, y1 - y0, z1 - z0), WALL)
    children = [wall("Lintel", 2.3, WALL_HEIGHT, -1.25, 1.25), wall("WallFar", 0, WALL_HEIGHT, 1.25, ROOM_FAR + 0.2)]
    # The window is on the open side of the corridor, where a shot from the corridor sees it.
    if window:
        children += [wall("WallNear", 0, WALL_HEIGHT, -2.4, -1.25), wall("BelowWindow", 0, 0.8, -4.3, -2.4),
                     wall("AboveWindow", 1.8, WALL_HEIGHT, -4.3, -2.4), wall("WallEnd", 0, WALL_HEIGHT, -4.8, -4.3),
                     window_pane("Window", (0, 1.3, -3.35), 90)]
    else:
        children.append(wall("WallNear", 0, WALL_HEIGHT, -1.9, -1.25))
    children.append(placed_from("Templates/Door", "Hinge", (0, 0, -1.2)))
    enter = [{"target": name + "/Hinge", "operation": "SoundEffect.Play"},
             {"target": ".", "operation": "OnTriggerEvents.OpenDoorPositiveDirection", "argument": name + "/Hinge"}]
    if window:
        enter.append({"target": name + "/Window", "operation": "EnvironmentEvents.SpawnGlass"})
    if shot:
        enter.append({"target": name + "/DoorShot", "operation": "SetActive", "argument": True})
        focus = (0, 1.2, -1.6) if window else (0, 1.1, 0)
        children += camera_shot(name, "Door", (-5.0, 2.4, 0.8), (-2.8, 1.9, 0.9), focus)
    children.append({"name": "Zone", "layer": "Ignore Raycast", "position": [-2.3, 1, 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 2, 2.4]},
        {"type": "OnTriggerEvents", "positiveDirectionRotation": 100, "OnEnterEvent": enter}]})
    return {"name": name, "position": [x, 0, 0], "children": children}


def door_object():
    """A door on its hinge, creaking as it swings, as its template holds it."""
    return {"name": "Hinge", "position": [0, 0, 0],
            "components": [{"type": "SoundEffect", "sound": "asset:sounds/door"}], "children": [
        box("Panel", (0, 1.1, 1.2), (0.08, 2.2, 2.36), DOOR),
        shape("Board", "Box", (-0.045, 1.1, 1.2), (0.02, 0.12, 2.0), DARK_WOOD),
        shape("Knob", "Sphere", (-0.07, 1.0, 2.1), (0.09, 0.09, 0.09), BAND)]}


def skip_stage(st, seconds=3.5):
    """A stop without rats: the character stands, the far window bursts, the camera looks round the room, and
    after `seconds` the character walks on by itself."""
    st.animation_stage = True
    st.objects.append(window_pane("Window", (0, 1.5, ROOM_FAR - 0.03), 0))
    st.objects += camera_shot(st.name, "Stage", (0, 1.9, -0.5), (2.5, 2.2, 3.0), (-0.5, 1.0, ROOM_FAR - 0.5), seconds=2.4)
    st.objects.append({"name": "Zone", "layer": "Ignore Raycast", "position": [0, 1, 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 2, 2.4]},
        {"type": "OnTriggerEvents", "duration": seconds, "OnEnterEvent": [
            {"target": st.path("Window"), "operation": "EnvironmentEvents.SpawnGlass"},
            {"target": st.path("StageShot"), "operation": "SetActive", "argument": True},
            {"target": ".", "operation": "OnTriggerEvents.Skip"}]}]})


# Rats.

def rat_model():
    def paw(name, x, z):
        return {"name": name, "position": [x, 0.1, z],
                "children": [shape("Paw", "Capsule", (0, -0.05, 0.01), (0.05, 0.055, 0.06), RAT_PAW)]}

    head = {"name": "Head", "position": [0, 0.2, 0.22], "layer": "Head",
            "components": [{"type": "SphereCollider", "radius": 0.11, "center": [0, 0, 0.07]}],
            "children": [
                shape("Skull", "Sphere", (0, 0, 0.06), (0.19, 0.17, 0.26), RAT),
                shape("Nose", "Sphere", (0, -0.015, 0.2), (0.045, 0.04, 0.04), RAT_PINK),
                shape("EarL", "Sphere", (-0.075, 0.085, 0), (0.085, 0.095, 0.025), RAT_PINK, rotation=(0, -20, 0)),
                shape("EarR", "Sphere", (0.075, 0.085, 0), (0.085, 0.095, 0.025), RAT_PINK, rotation=(0, 20, 0)),
                shape("EyeL", "Sphere", (-0.06, 0.035, 0.13), (0.035, 0.035, 0.035), EYE),
                shape("EyeR", "Sphere", (0.06, 0.035, 0.13), (0.035, 0.035, 0.035), EYE)]}
    tail = {"name": "Tail", "position": [0, 0.15, -0.23], "children": [
        shape("Base", "Cylinder", (0, -0.02, -0.13), (0.035, 0.14, 0.035), RAT_PINK, rotation=(80, 0, 0)),
        {"name": "Tip", "position": [0, -0.05, -0.26], "children": [
            shape("Segment", "Cylinder", (0, -0.01, -0.12), (0.022, 0.125, 0.022), RAT_PINK, rotation=(84, 0, 0))]}]}
    return {"name": "Model", "children": [
        shape("Body", "Sphere", (0, 0.17, 0), (0.3, 0.25, 0.5), RAT),
        shape("Haunch", "Sphere", (0, 0.16, -0.12), (0.32, 0.24, 0.3), RAT),
        head, tail,
        paw("LegFL", -0.09, 0.14), paw("LegFR", 0.09, 0.14), paw("LegBL", -0.1, -0.14), paw("LegBR", 0.1, -0.14)]}


RAT_TEMPLATE = "Templates/Rat"
# Every rat is this unless its description says otherwise; the template holds it, and a level
# places each rat from it with what differs.
RAT_DEFAULTS = {"yaw": 180, "health": 1, "speed": 1.6, "roams_everywhere": True, "pause": (5, 8)}


def rat_object(name, position, yaw, health, speed, roams_everywhere, pause):
    """A whole rat, as the template holds it."""
    insect = {"type": "Insect", "hitSound": "asset:sounds/hit", "deathSound": "asset:sounds/squeak", "health": health, "hac": ".", "agent": ".", "deadRat": "Templates/DeadRat",
              "insectMovement": {
                  "idleAnimations": [{"clip": "anim/RatIdleSniff", "fadeDuration": 0.2},
                                     {"clip": "anim/RatIdleLook", "fadeDuration": 0.2},
                                     {"clip": "anim/RatIdleRear", "fadeDuration": 0.25}],
                  "walkAnimation": {"clip": "anim/RatWalk", "fadeDuration": 0.15},
                  "navMeshChanging": {"clip": "anim/RatJump", "fadeDuration": 0.08}},
              "canChangeSurface": roams_everywhere, "durationBeforeMove": list(pause)}
    return {"name": name, "layer": "Enemy", "active": False, "position": list(position), "rotation": [0, yaw, 0],
            "components": [
                insect,
                {"type": "NavAgent", "speed": speed, "acceleration": 8, "angularSpeed": 360, "radius": 0.2,
                 "height": 0.35},
                {"type": "AgentLinkMover"},
                {"type": "AnimationPlayer"},
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                {"type": "CapsuleCollider", "radius": 0.13, "height": 0.6, "direction": 2,
                 "center": [0, 0.16, -0.02]}],
            "children": [rat_model()]}


# What the levels place from templates, each in one line with what differs: the template's
# resource path, what it is, and the object it holds.
PLACED = {
    "Templates/Rat": ("the rat every level places", lambda: rat_object("Rat", (0, 0, 0), **RAT_DEFAULTS)),
    "Templates/Table": ("a table the rats climb onto", table_object),
    "Templates/Bench": ("a bench; the benches stand in pairs the rats leap between", bench_object),
    "Templates/Door": ("a door on its hinge, which a doorway's zone swings open", door_object),
}


def placed_from(template, name, position):
    """An object placed from a template, at `position` in its parent."""
    return {"name": name, "template": template, "position": list(position)}


def template_text(template):
    """The text of a template's file, data/Templates/NAME.json."""
    what, make = PLACED[template]
    out = io.StringIO()
    out.write("// %s%s: written by tools/make-levels.py.\n" % (what[0].upper(), what[1:]))
    write_node(out, make(), 0)
    out.write("\n")
    return out.getvalue()


def rat(st, position, yaw=180, health=1, speed=1.6, roams_everywhere=True, chain=None, chain_delay=3, pause=(5, 8)):
    """A rat of the station, placed from the template. `chain` is a list of (point, delay) it runs through before
    it roams."""
    name = "Insect%d" % len(st.insects)
    insect = {"type": "Insect"}
    if health != RAT_DEFAULTS["health"]:
        insect["health"] = health
    if roams_everywhere != RAT_DEFAULTS["roams_everywhere"]:
        insect["canChangeSurface"] = roams_everywhere
    if tuple(pause) != RAT_DEFAULTS["pause"]:
        insect["durationBeforeMove"] = list(pause)
    if chain:
        insect["insectTargetsList"] = [{"targetPosition": st.target(point), "delay": delay} for point, delay in chain]
        insect["targetedMovementInitialDelay"] = chain_delay
    components = [insect] if len(insect) > 1 else []
    if speed != RAT_DEFAULTS["speed"]:
        components.append({"type": "NavAgent", "speed": speed})
    placed = dict(placed_from(RAT_TEMPLATE, name, position), rotation=[0, yaw, 0])
    if components:
        placed["components"] = components
    st.objects.append(placed)
    st.insects.append(name)


# Rooms and the corridor.

def room(st):
    """The floor or floors, the walls, and the station's own objects, placed at the stand point."""
    w, near, far = st.bounds
    depth, mid = far - near, (far + near) / 2
    if st.split_floor:
        z = st.fence_z
        parts = [("FloorNear", near, z - 0.1, FLOOR), ("FloorFar", z + 0.1, far, FLOOR_FAR)]
    else:
        parts = [("Floor", near, far, FLOOR)]
    floors = []
    for i, (name, z0, z1, colour) in enumerate(parts):
        children = [box("Slab", (0, FLOOR_Y / 2, (z0 + z1) / 2), (2 * w, FLOOR_Y, z1 - z0), colour)]
        if i == 0:
            children += st.floor_parts
        floors.append(surface(name, children))
        st.surfaces.insert(i, name)
    walls = [box("WallFar", (0, WALL_HEIGHT / 2, far + 0.1), (2 * w + 0.6, WALL_HEIGHT, 0.2), WALL),
             box("WallLeft", (-w - 0.15, WALL_HEIGHT / 2, mid), (0.3, WALL_HEIGHT, depth + 0.4), WALL),
             box("WallRight", (w + 0.15, WALL_HEIGHT / 2, mid), (0.3, WALL_HEIGHT, depth + 0.4), WALL),
             shape("SkirtingFar", "Box", (0, FLOOR_Y + 0.06, far - 0.01), (2 * w, 0.12, 0.02), SKIRTING)]
    children = [{"name": "Point", "rotation": [0, st.yaw, 0]}]
    if st.targets:
        children.append({"name": "Targets", "children": st.targets})
    return {"name": st.name, "position": [st.index * SPACING, 0, 0], "children": children + floors + walls + st.objects}


def station_record(st):
    record = {"insects": [st.path(n) for n in st.insects], "stationNavMeshes": [st.path(n) for n in st.surfaces],
              "stationNavMesLinks": [st.path(n) for n in st.links], "pointFps": st.path("Point"),
              "fpsCoverTypeData": "CoverTypeDatas/Ready", "verticalArmLength": st.arm}
    if st.animation_stage:
        record["isAnimationStage"] = True
    else:
        record["fpsCameraOffsetData"] = "CameraOffsetDatas/station"
    if st.clamp:
        record.update({"isClampFps": True, "clampDataFpsHorizontal": list(st.clamp)})
    return record


def level(number, summary, stations, last=False, extra=(), start=-9):
    """The text of Level_N.json."""
    length = (len(stations) - 1) * SPACING
    # The character comes in from behind the first stand point, the first room straight ahead.
    corridor = [{"name": "Start", "position": [0, 0, start]},
                {"name": "Walkway", "components": [{"type": "NavSurface", "agentTypeID": 1, "agentRadius": 0.4}],
                 "children": [box("Way", (0, 0.11, (start - 1.2) / 2), (2.4, 0.22, 1.2 - start), ROAD),
                              box("Road", (length / 2, 0.11, 0), (length + 3, 0.22, 2.4), ROAD)]}]
    rooms = [room(st) for st in stations]
    root = {"name": "Level_%d" % number,
            "components": [{"type": "LevelManager", "isLastLevel": last, "fpsStartpos": "Start",
                            "stations": [station_record(st) for st in stations]}],
            "children": corridor + rooms + list(extra)}
    out = io.StringIO()
    out.write("// Level %d: %s\n" % (number, summary))
    write_node(out, root, 0)
    out.write("\n")
    return out.getvalue()


# Output: an object with children spreads over lines, a leaf object stays on one line.

def compact(value):
    return json.dumps(value, separators=(", ", ": "))


def write_node(out, node, depth):
    pad = "  " * depth
    if "children" not in node and not any(c["type"] == "LevelManager" for c in node.get("components", [])):
        out.write(pad + compact(node))
        return
    out.write(pad + "{\n")
    keys = [k for k in node if k != "children"]
    lines = []
    for k in keys:
        if k == "components" and any(c["type"] == "LevelManager" for c in node[k]):
            manager = dict(node[k][0])
            stations = manager.pop("stations")
            text = compact(manager)[:-1] + ', "stations": [\n'
            text += ",\n".join(pad + "      " + compact(s) for s in stations)
            lines.append(pad + '  "components": [\n' + pad + "    " + text + "\n" + pad + "    ]}\n" + pad + "  ]")
        else:
            lines.append(pad + "  " + json.dumps(k) + ": " + compact(node[k]))
    out.write(",\n".join(lines))
    if "children" in node:
        out.write(",\n" + pad + '  "children": [\n')
        for i, child in enumerate(node["children"]):
            write_node(out, child, depth + 2)
            out.write(",\n" if i + 1 < len(node["children"]) else "\n")
        out.write(pad + "  ]")
    out.write("\n" + pad + "}")


# Descriptions: what a level file may say, checked before anything is built.

class DescriptionError(Exception):
    """A fault in a description: where it is (a path of fields and indices) and what is wrong."""

    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message) if where else message)


NUMBER, FLAG, TEXT, PAIR, LIST, OBJECT = "a number", "true or false", "a string", "two numbers", "a list", "an object"
DOOR_OR_NOT = "true or an object"


def is_a(kind, value):
    if kind == NUMBER:
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    if kind == PAIR:
        return isinstance(value, list) and len(value) == 2 and all(is_a(NUMBER, v) for v in value)
    return isinstance(value, {FLAG: bool, TEXT: str, LIST: list, OBJECT: dict, DOOR_OR_NOT: (bool, dict)}[kind])


def checked(entry, where, required, optional):
    """The entry, once it is an object with every required field, no unknown one, and each of its kind."""
    if not isinstance(entry, dict):
        raise DescriptionError(where, "expected an object, got %s" % json.dumps(entry))
    known = dict(required, **optional)
    for key, value in entry.items():
        if key not in known:
            raise DescriptionError(where, 'unknown field "%s" (known: %s)' % (key, ", ".join(known)))
        if not is_a(known[key], value):
            raise DescriptionError("%s.%s" % (where, key), "expected %s, got %s" % (known[key], json.dumps(value)))
    for key in required:
        if key not in entry:
            raise DescriptionError(where, 'missing field "%s"' % key)
    return entry


# The set pieces and props by name: the function and its fields, required and optional, all numbers but "on".
# A prop's height is the top of what it stands "on" (the floor unless told).
PIECES = {
    "table": (table, ("x", "z"), ()),
    "benches": (benches, ("z",), ()),
    "shelf": (shelf, (), ("z",)),
    "fence": (fence, (), ("z",)),
    "dais": (dais, ("x", "z"), ()),
    "pipes": (pipes, (), ("z_left", "z_right")),
    "ledges": (ledges, (), ("z",)),
    "crate": (crate, ("x", "z"), ("on", "size")),
    "barrel": (barrel, ("x", "z"), ("on",)),
    "bottle": (bottle, ("x", "z"), ("on",)),
    "fuel_can": (fuel_can, ("x", "z"), ("on",)),
    "hazard_bracket": (hazard_bracket, ("x", "z"), ()),
    "skip_stage": (skip_stage, (), ("seconds",)),
}
RAT_FIELDS = {"on": TEXT, "x": NUMBER, "z": NUMBER, "yaw": NUMBER, "health": NUMBER, "speed": NUMBER,
              "roams_everywhere": FLAG, "chain_delay": NUMBER, "chain": LIST, "pause": PAIR}
STATION_FIELDS = {"room": OBJECT, "yaw": NUMBER, "arm": NUMBER, "clamp": PAIR, "pieces": LIST, "rats": LIST,
                  "doorway": DOOR_OR_NOT}
ROOM_FIELDS = {"half_width": NUMBER, "near": NUMBER, "far": NUMBER}


def place(entry, where, tops):
    """(x, y, z) of an entry's "x", "z" and "on": on the floor, or on the top of a piece put in before it, whose
    own x and z stand in for those the entry leaves out."""
    on = entry.get("on", "floor")
    if on == "floor":
        y, x, z = FLOOR_Y, None, None
    elif on in tops:
        y, x, z = tops[on]
    else:
        raise DescriptionError(where + ".on", '"%s" is no surface put in before it (there are: %s)'
                               % (on, ", ".join(["floor"] + list(tops))))
    x, z = entry.get("x", x), entry.get("z", z)
    for key, value in (("x", x), ("z", z)):
        if value is None:
            raise DescriptionError(where, 'missing field "%s"' % key)
    return x, y, z


def put_piece(st, entry, where, tops):
    kind = entry.get("piece") if isinstance(entry, dict) else None
    if not isinstance(kind, str):
        raise DescriptionError(where, 'expected an object with a "piece" (one of: %s)' % ", ".join(PIECES))
    if kind not in PIECES:
        raise DescriptionError(where, 'unknown set piece "%s" (known: %s)' % (kind, ", ".join(PIECES)))
    make, required, optional = PIECES[kind]
    # x and z of a prop on a piece may come from the piece, so place() tells when they are missing.
    prop = "on" in optional
    fields = {k: TEXT if k == "on" else NUMBER for k in required + optional}
    checked(entry, where, {} if prop else {k: fields[k] for k in required}, dict(fields, piece=TEXT))
    args = {k: v for k, v in entry.items() if k not in ("piece", "on")}
    if prop:
        args["x"], args["y"], args["z"] = place(entry, where, tops)
    names = {o["name"] for o in st.objects + st.floor_parts}
    counts = len(st.objects), len(st.floor_parts)
    top = make(st, **args)
    for made in st.objects[counts[0]:] + st.floor_parts[counts[1]:]:
        if made["name"] in names:
            raise DescriptionError(where, 'a second "%s" in the station: put this %s in once' % (made["name"], kind))
    if top is not None:
        bound = inspect.signature(make).bind(st, **args)
        bound.apply_defaults()
        tops[kind] = (top, bound.arguments.get("x"), bound.arguments.get("z"))


def put_rat(st, entry, where, tops, speed):
    checked(entry, where, {}, RAT_FIELDS)
    options = {k: v for k, v in entry.items() if k not in ("on", "x", "z", "chain")}
    if speed is not None:
        options.setdefault("speed", speed)
    if "pause" in options:
        options["pause"] = tuple(options["pause"])
    if "chain" in entry:
        options["chain"] = []
        for i, step in enumerate(entry["chain"]):
            at = "%s.chain[%d]" % (where, i)
            checked(step, at, {"delay": NUMBER}, {"on": TEXT, "x": NUMBER, "z": NUMBER})
            options["chain"].append((place(step, at, tops), step["delay"]))
    elif "chain_delay" in entry:
        raise DescriptionError(where, '"chain_delay" without a "chain"')
    rat(st, place(entry, where, tops), **options)


def build(number, description):
    """The text of Level_N.json from its description, parsed from JSON; raises DescriptionError on a fault."""
    checked(description, "", {"summary": TEXT, "stations": LIST},
            {"start": NUMBER, "last": FLAG, "rat_speed": NUMBER})
    if not description["stations"]:
        raise DescriptionError("stations", "a level has at least one station")
    stations, doorways = [], []
    for index, entry in enumerate(description["stations"]):
        where = "stations[%d]" % index
        checked(entry, where, {}, STATION_FIELDS)
        st = Station(index, yaw=entry.get("yaw", 0))
        room_entry = checked(entry.get("room", {}), where + ".room", {}, ROOM_FIELDS)
        st.bounds = tuple(room_entry.get(k, default) for k, default in zip(ROOM_FIELDS, st.bounds))
        st.arm = entry.get("arm", st.arm)
        st.clamp = entry.get("clamp")
        tops = {}
        for i, piece in enumerate(entry.get("pieces", [])):
            put_piece(st, piece, "%s.pieces[%d]" % (where, i), tops)
        for i, insect in enumerate(entry.get("rats", [])):
            put_rat(st, insect, "%s.rats[%d]" % (where, i), tops, description.get("rat_speed"))
        door = entry.get("doorway", False)
        if door:
            if index + 1 == len(description["stations"]):
                raise DescriptionError(where + ".doorway", "the last station has no next room to open onto")
            door = checked({} if door is True else door, where + ".doorway", {}, {"window": FLAG, "shot": FLAG})
            doorways.append(doorway(index, **door))
        stations.append(st)
    return level(number, description["summary"], stations, last=description.get("last", False), extra=doorways,
                 start=description.get("start", -9))


def read(path):
    """(level number, text of Level_N.json) from the description at `path`; raises DescriptionError on a fault."""
    match = re.fullmatch(r"Level_([1-9][0-9]*)\.json", os.path.basename(path))
    if not match:
        raise DescriptionError("", "a description is named Level_N.json, N its level number")
    try:
        with open(path, encoding="utf-8") as file:
            # Whole-line // comments are kept out of the parse, as blank lines so that line numbers stay.
            text = "".join("\n" if line.lstrip().startswith("//") else line for line in file)
    except OSError as error:
        raise DescriptionError("", error.strerror)
    try:
        description = json.loads(text)
    except json.JSONDecodeError as error:
        raise DescriptionError("line %d column %d" % (error.lineno, error.colno), error.msg)
    return int(match.group(1)), build(int(match.group(1)), description)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Writes the bundled levels from their descriptions in tools/levels/ (format: "
                    "tools/levels/README.md). Writes nothing when any description is at fault.")
    parser.add_argument("levels", nargs="*", metavar="LEVEL",
                        help="a level number (its description in tools/levels/) or a description file, "
                             "Level_N.json; every description in tools/levels/ when none is given")
    parser.add_argument("--level", metavar="N", type=int, action="append", default=[],
                        help="level N's description in tools/levels/; may be given more than once")
    parser.add_argument("--out", metavar="DIR", default=OUT, help="the folder to write into (default: data/Levels)")
    parser.add_argument("--templates", metavar="DIR", default=TEMPLATES,
                        help="the folder to write the templates the levels place into (default: data/Templates)")
    args = parser.parse_args(argv)
    args.levels += [str(n) for n in args.level]

    paths = []
    for name in args.levels:
        paths.append(os.path.join(DESCRIPTIONS, "Level_%s.json" % name) if name.isdigit() else name)
    if not args.levels:
        found = [n for n in os.listdir(DESCRIPTIONS) if re.fullmatch(r"Level_[0-9]+\.json", n)]
        paths = [os.path.join(DESCRIPTIONS, n) for n in sorted(found, key=lambda n: int(n[6:-5]))]
    levels, faults = {}, []
    for path in paths:
        shown = os.path.relpath(path) if not os.path.relpath(path).startswith("..") else path
        try:
            number, text = read(path)
            if number in levels:
                raise DescriptionError("", "a second description of level %d" % number)
            levels[number] = text
        except DescriptionError as error:
            faults.append("%s: %s" % (shown, error))
    if faults:
        for fault in faults:
            print("make-levels: " + fault, file=sys.stderr)
        print("make-levels: nothing written", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for number, text in levels.items():
        with open(os.path.join(args.out, "Level_%d.json" % number), "w", encoding="utf-8") as out:
            out.write(text)
    write_templates(args.templates)
    return 0


def write_templates(folder):
    os.makedirs(folder, exist_ok=True)
    for template in PLACED:
        with open(os.path.join(folder, os.path.basename(template) + ".json"), "w", encoding="utf-8") as out:
            out.write(template_text(template))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
