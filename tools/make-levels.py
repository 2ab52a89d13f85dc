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
import math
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

# The parts' materials by their role; each theme (THEMES, below) gives a role its colour and pattern, so that
# the same set piece reads as kitchen wood in one level and cellar wood in another.
FLOOR, FLOOR_FAR, WALL, SKIRTING, ROAD = "floor", "floor_far", "wall", "skirting", "road"
WOOD, DARK_WOOD, CRATE, CRATE_EDGE, DOOR = "wood", "dark_wood", "crate", "crate_edge", "door"
BARREL, BAND, PIPE = "barrel", "band", "pipe"
CEILING, BEAM, TRIM, ACCENT, LAMP, SKY, OUTSIDE = "ceiling", "beam", "trim", "accent", "lamp", "sky", "outside"
# These look the same in every theme.
GLASS = "#7FC8A8B0"
PANE = "#A9D8EE90"
HOLE = "#1A1A1A"
WINDOW_GLASS = "#DCEBF540"
CORD = "#2A2623"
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


def doorway(after, height, window=False, shot=False):
    """The partition between the room of station `after` and the next one, with a door across the corridor.

    Walking up to it, the character enters a zone that swings the door open (and, if asked, bursts the
    window beside it and cuts to a short camera shot of both)."""
    name = "Doorway%d" % after
    x = after * SPACING + SPACING / 2
    wall = lambda n, y0, y1, z0, z1: box(n, (0, (y0 + y1) / 2, (z0 + z1) / 2), (0.2, y1 - y0, z1 - z0), WALL)
    children = [wall("Lintel", 2.3, height, -1.25, 1.25), wall("WallFar", 0, height, 1.25, ROOM_FAR + 0.2)]
    # The window is on the open side of the corridor, where a shot from the corridor sees it.
    if window:
        children += [wall("WallNear", 0, height, -2.4, -1.25), wall("BelowWindow", 0, 0.8, -4.3, -2.4),
                     wall("AboveWindow", 1.8, height, -4.3, -2.4), wall("WallEnd", 0, height, -4.8, -4.3),
                     window_pane("Window", (0, 1.3, -3.35), 90)]
    else:
        children.append(wall("WallNear", 0, height, -1.9, -1.25))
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
# resource path, what it is, the object it holds, and whether it is made in each theme's materials
# (then each theme has its own, Templates/THEME/NAME, and a level places its theme's).
PLACED = {
    "Templates/Rat": ("the rat every level places", lambda: rat_object("Rat", (0, 0, 0), **RAT_DEFAULTS), False),
    "Templates/Table": ("a table the rats climb onto", table_object, True),
    "Templates/Bench": ("a bench; the benches stand in pairs the rats leap between", bench_object, True),
    "Templates/Door": ("a door on its hinge, which a doorway's zone swings open", door_object, True),
}


def themed_template(template, theme):
    """The resource path of a template as a level of the theme places it."""
    return "Templates/%s/%s" % (theme.name, template.split("/", 1)[1]) if PLACED[template][2] else template


def place_themed(node, theme):
    """Points every placing of a themed template in the tree at the theme's own."""
    if node.get("template") in PLACED:
        node["template"] = themed_template(node["template"], theme)
    for child in node.get("children", []):
        place_themed(child, theme)


def placed_from(template, name, position):
    """An object placed from a template, at `position` in its parent."""
    return {"name": name, "template": template, "position": list(position)}


def template_text(template, theme=None):
    """The text of a template's file, data/Templates/NAME.json, or for a theme data/Templates/THEME/NAME.json."""
    what, make, _ = PLACED[template]
    made = make()
    if theme:
        paint(made, theme.materials)
        what += ", in the %s's materials" % theme.name
    out = io.StringIO()
    out.write("// %s%s: written by tools/make-levels.py.\n" % (what[0].upper(), what[1:]))
    write_node(out, made, 0)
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


# Themes. Every five levels share one: its materials by role, a closed room shell (walls up to a ceiling, a
# window onto the outside, what furnishes the walls and the ceiling) and its light.

class Theme:
    def __init__(self, name, height, materials, light, window, furnish):
        self.name = name
        self.height = height  # of the walls, under the ceiling [Units: m]
        self.materials = materials  # role: colour, or (colour, pattern)
        self.light = light  # the level's DirectionalLight: its rotation and fields
        self.window = window  # (centre across as a share of the half width, width, bottom, top, style) [Units: m]
        self.furnish = furnish  # (room's half width, near, far, height) -> the room's furnishings


def paint(node, materials):
    """Gives every material in the tree that names a role the theme's colour and pattern for it."""
    for component in node.get("components", []):
        role = component.get("material", {}).get("color", "#")
        if not role.startswith("#"):
            colour = materials[role]
            colour, pattern = colour if isinstance(colour, tuple) else (colour, "Plain")
            component["material"] = {"color": colour, "pattern": pattern} if pattern != "Plain" else {"color": colour}
    for child in node.get("children", []):
        paint(child, materials)


def far_wall(w, far, height, window):
    """The far wall round a window's opening, the frame, the glass and the view out: sky over the outside."""
    share, width, y0, y1, style = window
    x0, x1 = share * w - width / 2, share * w + width / 2
    left, right, z = -w - 0.3, w + 0.3, far + 0.1
    cx, cy, tall = (x0 + x1) / 2, (y0 + y1) / 2, y1 - y0
    parts = [box("WallFar", ((left + x0) / 2, height / 2, z), (x0 - left, height, 0.2), WALL),
             box("WallFarRight", ((x1 + right) / 2, height / 2, z), (right - x1, height, 0.2), WALL),
             box("BelowWindow", (cx, y0 / 2, z), (width, y0, 0.2), WALL),
             box("AboveWindow", (cx, (y1 + height) / 2, z), (width, height - y1, 0.2), WALL),
             shape("Sill", "Box", (cx, y0 - 0.03, z - 0.12), (width + 0.2, 0.06, 0.3), TRIM),
             shape("Head", "Box", (cx, y1 + 0.03, z - 0.1), (width + 0.12, 0.06, 0.06), TRIM),
             shape("JambL", "Box", (x0 - 0.03, cy, z - 0.1), (0.06, tall, 0.06), TRIM),
             shape("JambR", "Box", (x1 + 0.03, cy, z - 0.1), (0.06, tall, 0.06), TRIM)]
    if style == "cross":
        parts += [shape("Mullion", "Box", (cx, cy, z), (0.05, tall, 0.05), TRIM),
                  shape("Transom", "Box", (cx, cy, z), (width, 0.05, 0.05), TRIM)]
    elif style == "bars":
        parts += [shape("Bar%d" % i, "Cylinder", (x0 + width * (i + 1) / 4, cy, z), (0.03, tall / 2, 0.03), TRIM)
                  for i in range(3)]
    elif style == "slats":
        parts += [shape("Slat%d" % i, "Box", (cx, y0 + tall * (i + 0.5) / 4, z), (width, 0.08, 0.03), TRIM,
                        rotation=(-30, 0, 0)) for i in range(4)]
    elif style == "grid":
        parts += [shape("Mullion%d" % i, "Box", (x0 + width * (i + 1) / 3, cy, z), (0.04, tall, 0.04), TRIM)
                  for i in range(2)] + [shape("Transom", "Box", (cx, cy, z), (width, 0.04, 0.04), TRIM)]
    elif style == "round":
        # Corners filled in wall colour round the opening make an octagon that reads as a round window.
        # They stand back from the wall's face, which hides them outside the opening instead of
        # fighting them for the same plane.
        side = 0.414 * min(width, tall)
        parts += [shape("Corner%d" % i, "Box", (x, y, z + 0.01), (side, side, 0.14), WALL, rotation=(0, 0, 45))
                  for i, (x, y) in enumerate([(x0, y0), (x1, y0), (x0, y1), (x1, y1)])]
        parts += [shape("Mullion", "Box", (cx, cy, z), (0.05, tall, 0.05), TRIM),
                  shape("Transom", "Box", (cx, cy, z), (width, 0.05, 0.05), TRIM),
                  shape("Moon", "Sphere", (cx + 1.2, cy + 0.9, z + 2.5), (0.5, 0.5, 0.05), LAMP)]
    parts += [shape("Glass", "Box", (cx, cy, z + 0.05), (width, tall, 0.01), WINDOW_GLASS),
              box("Sky", (cx, cy + 1, z + 2.8), (width + 5, tall + 4, 0.1), SKY),
              shape("Outside", "Box", (cx, y0 - 0.6, z + 2.0), (width + 5, 1.8, 1.4), OUTSIDE)]
    return parts


def pendant(name, x, z, top, drop, shade):
    """A lamp hung from the ceiling on its cord: a shade over a glowing bulb."""
    low = top - drop
    return {"name": name, "position": [x, low, z], "children": [
        shape("Cord", "Cylinder", (0, drop / 2, 0), (0.02, drop / 2, 0.02), CORD),
        shape("Shade", "Cylinder", (0, 0.08, 0), (0.5, 0.12, 0.5), shade),
        shape("Bulb", "Sphere", (0, -0.06, 0), (0.16, 0.16, 0.16), LAMP)]}


def beams_across(w, near, far, y, step, size=(0.3, 0.25)):
    """Beams across the room under the ceiling, from wall to wall."""
    count = int((far - near) / step)
    return [shape("Beam%d" % i, "Box", (0, y - size[1] / 2, far - 0.6 - i * step), (2 * w + 0.6, size[1], size[0]),
                  BEAM) for i in range(count)]


def kitchen(w, near, far, height):
    """Painted cabinets on the far wall over the shelf, a red pendant over the room, light beams overhead."""
    cabinets = {"name": "Cabinets", "position": [-0.5 * w, 2.65, far - 0.2], "children": [
        shape("Body", "Box", (0, 0, 0), (0.7 * w, 0.8, 0.4), "#A3B391"),
        shape("Gap", "Box", (0, 0, -0.205), (0.02, 0.74, 0.01), DARK_WOOD)]
        + [shape("Handle%d" % i, "Box", (side * 0.12, -0.25, -0.22), (0.04, 0.16, 0.03), ACCENT)
           for i, side in enumerate((-1, 1))]}
    clock = {"name": "Clock", "position": [0.05 * w, 2.6, far - 0.03], "rotation": [90, 0, 0], "children": [
        shape("Rim", "Cylinder", (0, 0, 0), (0.46, 0.02, 0.46), ACCENT),
        shape("Face", "Cylinder", (0, -0.021, 0), (0.38, 0.005, 0.38), TRIM),
        shape("Hour", "Box", (0, -0.03, 0.06), (0.03, 0.005, 0.12), CORD),
        shape("Minute", "Box", (0.07, -0.03, 0), (0.16, 0.005, 0.02), CORD)]}
    return beams_across(w, near, far, height, 3.0, size=(0.2, 0.16)) + [
        cabinets, clock, pendant("Lamp", -0.25 * w, far - 3.5, height, 0.8, ACCENT)]


def cellar(w, near, far, height):
    """Heavy beams under a low ceiling, one lamp hung among them, and a board of jars high on the far wall."""
    jars = {"name": "Jars", "position": [-0.55 * w, 2.2, far - 0.15], "children": [
        shape("Board", "Box", (0, 0, 0), (0.6 * w, 0.05, 0.3), DARK_WOOD)] + [
        shape("Jar%d" % i, "Cylinder", (-0.8 + 0.5 * i, 0.14, 0), (0.16, 0.12, 0.16), colour)
        for i, colour in enumerate(("#C08A3E", "#8E9A5A", "#C08A3E", "#A8583A"))]}
    return beams_across(w, near, far, height, 2.4) + [
        jars, pendant("Lamp", 0, (near + far) / 2 + 1.2, height, 0.75, BEAM)]


def shed(w, near, far, height):
    """Rafters running away from the stand point, a high shelf of pots and a watering can, a rake in the corner."""
    rafters = [shape("Rafter%d" % i, "Box", (x, height - 0.08, (near + far) / 2), (0.07, 0.16, far - near + 0.4), BEAM)
               for i, x in enumerate((-0.7 * w, -0.25 * w, 0.25 * w, 0.7 * w))]
    shelf = {"name": "PotShelf", "position": [-0.55 * w, 2.3, far - 0.2], "children": [
        shape("Board", "Box", (0, 0, 0), (0.6 * w, 0.05, 0.35), DARK_WOOD),
        shape("Can", "Cylinder", (-0.5, 0.16, 0), (0.24, 0.14, 0.24), ACCENT),
        shape("Spout", "Box", (-0.28, 0.2, 0), (0.3, 0.04, 0.04), ACCENT, rotation=(0, 0, 35)),
        shape("Pot", "Cylinder", (0.3, 0.1, 0), (0.2, 0.08, 0.2), "#B8683E"),
        shape("Pot2", "Cylinder", (0.6, 0.08, 0), (0.16, 0.06, 0.16), "#B8683E")]}
    rake = {"name": "Rake", "position": [0.88 * w, 0.95, far - 0.12], "rotation": [0, 0, -8], "children": [
        shape("Handle", "Cylinder", (0, 0, 0), (0.04, 0.75, 0.04), WOOD),
        shape("Head", "Box", (0, 0.75, 0), (0.4, 0.05, 0.06), PIPE)]}
    return rafters + [shelf, rake]


def workshop(w, near, far, height):
    """Steel beams with strip lights under them, tools hung on the far wall, a safety stripe along its foot."""
    lights = [shape("Strip%d" % i, "Box", (x, height - 0.45, (near + far) / 2 + 1), (0.16, 0.06, 4.5), LAMP)
              for i, x in enumerate((-0.3 * w, 0.3 * w))]
    tools = {"name": "Tools", "position": [-0.5 * w, 2.45, far - 0.02], "children": [
        shape("Handle%d" % i, "Box", (-0.9 + 0.45 * i, -0.18, 0), (0.07, 0.26, 0.04), ACCENT) for i in range(5)] + [
        shape("Shaft%d" % i, "Box", (-0.9 + 0.45 * i, 0.1, 0), (0.025, 0.3, 0.03), TRIM) for i in range(5)]}
    stripe = shape("Stripe", "Box", (0, FLOOR_Y + 0.003, far - 0.25), (2 * w, 0.006, 0.14), ACCENT)
    return beams_across(w, near, far, height, 3.0, size=(0.18, 0.3)) + lights + [tools, stripe]


def attic(w, near, far, height):
    """The roof sloping down to low walls, its rafters, an old picture and a bare bulb hung low."""
    knee, run = 1.9, 1.6  # the roof meets the side walls at `knee` and runs in `run` to the flat of the ceiling
    rise = height - knee
    slope = math.degrees(math.atan2(rise, run))
    length, mid = math.hypot(rise, run), (near + far) / 2
    parts = []
    for side, name in ((-1, "L"), (1, "R")):
        at = (side * (w - run / 2), knee + rise / 2)
        parts.append(shape("Roof" + name, "Box", (at[0], at[1], mid), (length, 0.08, far - near + 0.4), CEILING,
                           rotation=(0, 0, side * slope)))
        parts += [shape("Rafter%s%d" % (name, i), "Box", (at[0] - side * 0.06, at[1] - 0.06, far - 0.8 - i * 2.8),
                        (length, 0.16, 0.14), BEAM, rotation=(0, 0, side * slope)) for i in range(3)]
    parts += [shape("Tie%d" % i, "Box", (0, height - 0.1, far - 0.8 - i * 2.8), (2 * w, 0.14, 0.12), BEAM)
              for i in range(3)]
    picture = {"name": "Picture", "position": [-0.5 * w, 2.35, far - 0.03], "children": [
        shape("Frame", "Box", (0, 0, 0), (0.9, 0.65, 0.04), BEAM),
        shape("Canvas", "Box", (0, 0, -0.025), (0.74, 0.5, 0.01), "#8E9A66")]}
    return parts + [picture, pendant("Bulb", 0.3 * w, mid + 1.5, height, 1.1, BEAM)]


THEMES = [
    Theme("kitchen", 3.8, {
        FLOOR: ("#B8976E", "Planks"), FLOOR_FAR: ("#AE8E66", "Planks"), WALL: ("#D2C0A0", "Tiles"),
        SKIRTING: "#8A5A33", ROAD: ("#A34A3A", "Plain"), WOOD: ("#9A6238", "Wood"), DARK_WOOD: ("#6E4628", "Wood"),
        CRATE: ("#C29463", "Wood"), CRATE_EDGE: "#8A6238", DOOR: ("#9A6A40", "Wood"), BARREL: "#D9503F",
        BAND: "#E8C85A", PIPE: ("#9AA3AA", "Metal"), CEILING: ("#F0DDC0", "Plaster"), BEAM: "#8A5A33",
        TRIM: "#F2ECE0", ACCENT: "#D9503F", LAMP: "#FFF0C8", SKY: "#BFE0F5", OUTSIDE: "#7FB35E"},
        {"rotation": [40, -25, 0], "color": "#FFF1DC", "intensity": 0.85, "ambientColor": "#6A7484",
         "groundColor": "#7A6450", "fogColor": "#E8DCC8", "fogDensity": 0.01},
        (0.45, 1.9, 1.7, 2.9, "cross"), kitchen),
    Theme("cellar", 3.6, {
        FLOOR: ("#77736C", "Stone"), FLOOR_FAR: ("#706C66", "Stone"), WALL: ("#9E5B45", "Brick"),
        SKIRTING: "#5E5A55", ROAD: ("#6E5238", "Planks"), WOOD: ("#8A6540", "Wood"), DARK_WOOD: ("#5A4230", "Wood"),
        CRATE: ("#9A7448", "Wood"), CRATE_EDGE: "#5E4630", DOOR: ("#6E4A2C", "Planks"), BARREL: ("#8A5A33", "Wood"),
        BAND: ("#4A4A4E", "Metal"), PIPE: ("#5A6068", "Metal"), CEILING: ("#A09484", "Plaster"), BEAM: "#5A4432",
        TRIM: "#5A5650", ACCENT: "#FFC77A", LAMP: "#FFC77A", SKY: "#D8E4EC", OUTSIDE: "#5E8A45"},
        {"rotation": [60, -20, 0], "color": "#FFD9A0", "intensity": 0.9, "ambientColor": "#62626A",
         "groundColor": "#5A4838", "fogColor": "#3A3028", "fogDensity": 0.02},
        (0.45, 1.2, 2.2, 2.75, "bars"), cellar),
    Theme("shed", 3.8, {
        FLOOR: ("#7E6A52", "Planks"), FLOOR_FAR: ("#76634C", "Planks"), WALL: ("#A27B52", "Planks"),
        SKIRTING: ("#557A3E", "Moss"), ROAD: ("#8A7A5C", "Plain"), WOOD: ("#9A7550", "Wood"),
        DARK_WOOD: ("#6A4E34", "Wood"), CRATE: ("#B38B5C", "Wood"), CRATE_EDGE: "#7A5A38",
        DOOR: ("#7E5E3E", "Planks"), BARREL: "#3FA7A0", BAND: ("#5A6068", "Metal"), PIPE: ("#6A7470", "Metal"),
        CEILING: ("#8E6C48", "Planks"), BEAM: "#6A4E34", TRIM: "#6A4E34", ACCENT: "#3FA7A0", LAMP: "#FFF4D8",
        SKY: "#9CC8F0", OUTSIDE: "#6E9E4F"},
        {"rotation": [45, 30, 0], "color": "#FFF6E8", "intensity": 1.0, "ambientColor": "#5E6C7A",
         "groundColor": "#5A4E3C", "fogColor": "#C8D8E0", "fogDensity": 0.01},
        (0.45, 1.6, 1.8, 2.8, "slats"), shed),
    Theme("workshop", 4.2, {
        FLOOR: ("#5C5750", "Stone"), FLOOR_FAR: ("#56514A", "Stone"), WALL: ("#C9A27E", "Pegboard"),
        SKIRTING: ("#7F8C99", "Metal"), ROAD: ("#74767A", "Plain"), WOOD: ("#B08A5E", "Wood"),
        DARK_WOOD: ("#6E6A66", "Metal"), CRATE: ("#7F8C99", "Metal"), CRATE_EDGE: "#F2C14E",
        DOOR: ("#7F8C99", "Metal"), BARREL: "#F2C14E", BAND: "#3A3C40", PIPE: ("#7F8C99", "Metal"),
        CEILING: ("#9AA2AA", "Metal"), BEAM: ("#5A626C", "Metal"), TRIM: ("#7F8C99", "Metal"), ACCENT: "#F2C14E",
        LAMP: "#F4F8FF", SKY: "#B8C8D8", OUTSIDE: "#6A7078"},
        {"rotation": [65, 10, 0], "color": "#E6F0FF", "intensity": 0.95, "ambientColor": "#5A6270",
         "groundColor": "#4E5054", "fogColor": "#9AA4B0", "fogDensity": 0.015},
        (0.45, 2.2, 2.0, 3.0, "grid"), workshop),
    Theme("attic", 3.8, {
        FLOOR: ("#8A6444", "Planks"), FLOOR_FAR: ("#805E40", "Planks"), WALL: ("#C9A3A0", "Plaster"),
        SKIRTING: "#7A5536", ROAD: ("#7A5536", "Planks"), WOOD: ("#9A7050", "Wood"), DARK_WOOD: ("#6A4A30", "Wood"),
        CRATE: ("#B8956A", "Cardboard"), CRATE_EDGE: "#8E7050", DOOR: ("#7A5536", "Planks"),
        BARREL: ("#8E4A3E", "Wood"), BAND: ("#5A4A40", "Metal"), PIPE: ("#6A6460", "Metal"),
        CEILING: ("#BE9A96", "Plaster"), BEAM: ("#7A5536", "Wood"), TRIM: "#7A5536", ACCENT: "#9DB4E0",
        LAMP: "#FFE2A8", SKY: "#2E3C66", OUTSIDE: "#1E2840"},
        {"rotation": [30, -35, 0], "color": "#FFD8A8", "intensity": 0.95, "ambientColor": "#4C5A78",
         "groundColor": "#4E3C36", "fogColor": "#3A4058", "fogDensity": 0.02},
        (0.45, 1.3, 1.75, 3.05, "round"), attic),
]
THEME_NAMES = [t.name for t in THEMES]


def theme_of(number):
    """The theme of level `number` unless its description names one: five levels each, the last one on from 21."""
    return THEMES[min((number - 1) // 5, len(THEMES) - 1)]


def house(theme, stations, start, doorways):
    """The closed building round the corridor and the rooms: a floor, outer walls, and the ceiling over all."""
    height = theme.height
    x0 = -stations[0].bounds[0] - 0.45
    x1 = stations[-1].index * SPACING + stations[-1].bounds[0] + 0.45
    # The back wall stands clear of the camera thrown back by a blast at a stand point; the north one behind the
    # views out of the windows.
    back, north = -8.0, max(st.bounds[2] for st in stations) + 3.2
    end = start - 5  # far enough behind the start that the walking camera stays inside

    def across(name, x_from, x_to, z):
        return box(name, ((x_from + x_to) / 2, height / 2, z), (x_to - x_from, height, 0.2), WALL)

    def along(name, x, z_from, z_to):
        return box(name, (x, height / 2, (z_from + z_to) / 2), (0.2, height, z_to - z_from), WALL)

    parts = [shape("Floor", "Box", ((x0 + x1) / 2, 0.01, (end + north) / 2), (x1 - x0, 0.04, north - end), FLOOR_FAR),
             box("Ceiling", ((x0 + x1) / 2, height + 0.1, (end + north) / 2), (x1 - x0, 0.2, north - end), CEILING),
             across("WallBackL", x0, -1.7, back), across("WallBackR", 1.7, x1, back),
             across("WallNorth", x0, x1, north),
             along("WallWest", x0, back, north), along("WallEast", x1, back, north),
             along("EntryL", -1.7, end, back), along("EntryR", 1.7, end, back), across("EntryEnd", -1.7, 1.7, end)]
    # The partitions with a door reach the back wall, so that each room has its own stretch of corridor.
    for door in doorways:
        near_end = min(c["position"][2] - c["scale"][2] / 2 for c in door["children"] if c["name"].startswith("Wall"))
        parts.append(along(door["name"] + "Back", door["position"][0], back, near_end))
    return {"name": "House", "children": parts}


# Rooms and the corridor.

def room(st, theme):
    """The floor or floors, the walls in the theme's shell, and the station's own objects, placed at the stand
    point."""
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
    height = theme.height
    walls = far_wall(w, far, height, theme.window) + [
        box("WallLeft", (-w - 0.15, height / 2, mid), (0.3, height, depth + 0.4), WALL),
        box("WallRight", (w + 0.15, height / 2, mid), (0.3, height, depth + 0.4), WALL),
        shape("SkirtingFar", "Box", (0, FLOOR_Y + 0.06, far - 0.01), (2 * w, 0.12, 0.02), SKIRTING)]
    walls += theme.furnish(w, near, far, height)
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


def level(number, summary, stations, theme, last=False, doorways=(), start=-9, stars=None):
    """The text of Level_N.json."""
    length = (len(stations) - 1) * SPACING
    # The character comes in from behind the first stand point, the first room straight ahead.
    corridor = [{"name": "Start", "position": [0, 0, start]},
                {"name": "Walkway", "components": [{"type": "NavSurface", "agentTypeID": 1, "agentRadius": 0.4}],
                 "children": [box("Way", (0, 0.11, (start - 1.2) / 2), (2.4, 0.22, 1.2 - start), ROAD),
                              box("Road", (length / 2, 0.11, 0), (length + 3, 0.22, 2.4), ROAD)]}]
    rooms = [room(st, theme) for st in stations]
    light = dict(theme.light, type="DirectionalLight")
    sun = {"name": "Light", "rotation": light.pop("rotation"), "components": [light]}
    root = {"name": "Level_%d" % number,
            "components": [{"type": "LevelManager", "isLastLevel": last, "fpsStartpos": "Start", "starStones": stars,
                            "stations": [station_record(st) for st in stations]}],
            "children": [sun] + corridor + rooms + list(doorways) + [house(theme, stations, start, doorways)]}
    paint(root, theme.materials)
    place_themed(root, theme)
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


def star_stones(description):
    """The most stones thrown for three stars and for two: the description's "stars", or else the rats' health
    (a stone a hit point) with one miss a station for three stars and two for two."""
    if "stars" in description:
        three, two = description["stars"]
        if not all(isinstance(v, int) and 1 <= v <= 1000 for v in (three, two)) or three > two:
            raise DescriptionError("stars", "expected two whole numbers of stones from 1 to 1000, the one for three "
                                            "stars first and no larger, got %s" % json.dumps(description["stars"]))
        return [three, two]
    fights = [entry["rats"] for entry in description["stations"] if entry.get("rats")]
    health = sum(int(r.get("health", 1)) for rats in fights for r in rats)
    return [max(health + len(fights), 1), max(health + 2 * len(fights), 1)]


def build(number, description):
    """The text of Level_N.json from its description, parsed from JSON; raises DescriptionError on a fault."""
    checked(description, "", {"summary": TEXT, "stations": LIST},
            {"start": NUMBER, "last": FLAG, "rat_speed": NUMBER, "theme": TEXT, "stars": PAIR})
    theme = theme_of(number)
    if "theme" in description:
        if description["theme"] not in THEME_NAMES:
            raise DescriptionError("theme", 'unknown theme "%s" (known: %s)'
                                   % (description["theme"], ", ".join(THEME_NAMES)))
        theme = THEMES[THEME_NAMES.index(description["theme"])]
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
            doorways.append(doorway(index, theme.height, **door))
        stations.append(st)
    return level(number, description["summary"], stations, theme, last=description.get("last", False),
                 doorways=doorways, start=description.get("start", -9), stars=star_stones(description))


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
    for template, (_, _, themed) in PLACED.items():
        for theme in THEMES if themed else [None]:
            path = os.path.join(folder, *([theme.name] if theme else []), os.path.basename(template) + ".json")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(template_text(template, theme))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
