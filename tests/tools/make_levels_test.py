#!/usr/bin/env python3
"""tools/make-levels.py builds the committed data/Levels/ from tools/levels/ byte for byte, and refuses a broken
description with its file and entry named, writing nothing."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tools", "make-levels.py")
COMMITTED = os.path.join(ROOT, "data", "Levels")
WALKING_CAMERA_HEIGHT = 2.6  # the highest the camera rides between the stations [Units: m]


def make_levels(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)


def all_components(node):
    yield from node.get("components", [])
    for child in node.get("children", []):
        yield from all_components(child)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


class MakeLevelsTest(unittest.TestCase):
    def test_descriptions_build_the_committed_levels(self):
        with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as templates:
            run = make_levels("--out", out, "--templates", templates)
            self.assertEqual(run.returncode, 0, run.stderr)
            for folder, _, names in os.walk(templates):
                for name in names:
                    made = os.path.relpath(os.path.join(folder, name), templates)
                    committed = os.path.join(ROOT, "data", "Templates", made)
                    self.assertTrue(os.path.exists(committed), "data/Templates/%s is not committed: run it" % made)
                    self.assertEqual(read(os.path.join(templates, made)), read(committed),
                                     "data/Templates/%s differs from what tools/make-levels.py builds: run it" % made)
            for name in sorted(set(os.listdir(COMMITTED)) - set(os.listdir(out))):
                self.fail("data/Levels/%s has no description tools/levels/%s" % (name, name))
            for name in sorted(set(os.listdir(out)) - set(os.listdir(COMMITTED))):
                self.fail("tools/levels/%s builds data/Levels/%s, which is not committed" % (name, name))
            for name in sorted(os.listdir(COMMITTED)):
                built = read(os.path.join(out, name)).split("\n")
                committed = read(os.path.join(COMMITTED, name)).split("\n")
                if built != committed:
                    line = next((i for i, pair in enumerate(zip(built, committed)) if pair[0] != pair[1]),
                                min(len(built), len(committed)))
                    self.fail("data/Levels/%s differs from what tools/make-levels.py builds, from line %d: carry the "
                              "edit into tools/levels/%s and run the script" % (name, line + 1, name))

    def test_every_room_is_lit_and_closed_under_the_ceiling(self):
        # The main scene has no light and the sky is behind the rooms: a level that brings no light, or whose
        # ceiling leaves a room's floor uncovered or sits where the walking camera rides, shows it at once.
        for name in sorted(os.listdir(COMMITTED)):
            with self.subTest(name):
                text = read(os.path.join(COMMITTED, name))
                root = json.loads("".join("\n" if line.lstrip().startswith("//") else line
                                          for line in text.splitlines(True)))
                lights = [c for c in all_components(root) if c["type"] == "DirectionalLight"]
                self.assertEqual(len(lights), 1, "a level brings one light")
                house = next(c for c in root["children"] if c["name"] == "House")
                ceiling = next(c for c in house["children"] if c["name"] == "Ceiling")
                (cx, cy, cz), (sx, _, sz) = ceiling["position"], ceiling["scale"]
                self.assertGreater(cy, WALKING_CAMERA_HEIGHT)
                for station in (c for c in root["children"] if c["name"].startswith("Station")):
                    for floor in (c for c in station["children"] if c["name"].startswith("Floor")):
                        for slab in floor["children"][:1]:
                            x = station["position"][0] + slab["position"][0]
                            z, half_x, half_z = slab["position"][2], slab["scale"][0] / 2, slab["scale"][2] / 2
                            self.assertTrue(cx - sx / 2 <= x - half_x and x + half_x <= cx + sx / 2
                                            and cz - sz / 2 <= z - half_z and z + half_z <= cz + sz / 2,
                                            "%s/%s is not under the ceiling" % (station["name"], floor["name"]))

    def test_help_writes_nothing(self):
        with tempfile.TemporaryDirectory() as out:
            run = make_levels("--help", "--out", out)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("usage:", run.stdout)
            self.assertEqual(os.listdir(out), [])

    def test_options_choose_what_is_written(self):
        # (arguments before --out, exit status, files written)
        cases = [
            (["--level", "3"], 0, ["Level_3.json"]),
            (["--level", "2", "--level", "5"], 0, ["Level_2.json", "Level_5.json"]),
            (["4"], 0, ["Level_4.json"]),
            (["--levle", "3"], 2, []),
            (["--level", "three"], 2, []),
        ]
        for args, status, written in cases:
            with self.subTest(args), tempfile.TemporaryDirectory() as scratch:
                out = os.path.join(scratch, "out")
                run = make_levels(*args, "--out", out, "--templates", os.path.join(scratch, "templates"))
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(sorted(os.listdir(out)) if os.path.exists(out) else [], written)
                for name in written:
                    self.assertEqual(read(os.path.join(out, name)), read(os.path.join(COMMITTED, name)))

    def test_a_broken_description_is_refused(self):
        # Each case changes the first occurrence of some text in Level_1's description.
        cases = [
            ('"piece": "table"', '"piece": "tabel"', 'stations[0].pieces[0]: unknown set piece "tabel"'),
            ('"summary"', '"summry"', 'unknown field "summry"'),
            ('"piece": "table", "x": 1.2, ', '"piece": "table", ', 'stations[0].pieces[0]: missing field "x"'),
            ('"z": 5.0}', '"z": "5.0"}', 'stations[0].pieces[0].z: expected a number, got "5.0"'),
            ('"health": 2', '"health": true', "stations[0].rats[1].health: expected a number"),
            ('"on": "table"', '"on": "shelf"', 'stations[0].pieces[1].on: "shelf" is no surface'),
            ('"rat_speed"', '"theme": "garage", "rat_speed"', 'theme: unknown theme "garage" (known: kitchen, '),
            ('"yaw": 30}', '"yaw": 30', "line 16 column"),
            ('"start": -6,', '"start": -6, "stars": [6, 5],', "stars: expected two whole numbers of stones"),
            ('"start": -6,', '"start": -6, "stars": [0, 5],', "stars: expected two whole numbers of stones"),
            ('"start": -6,', '"start": -6, "stars": [4.5, 6],', "stars: expected two whole numbers of stones"),
        ]
        original = read(os.path.join(ROOT, "tools", "levels", "Level_1.json"))
        for old, new, message in cases:
            with self.subTest(message), tempfile.TemporaryDirectory() as scratch:
                self.assertIn(old, original)
                broken = os.path.join(scratch, "Level_1.json")
                with open(broken, "w", encoding="utf-8") as file:
                    file.write(original.replace(old, new, 1))
                out = os.path.join(scratch, "out")
                # A good level beside the broken one is not written either.
                run = make_levels("--out", out, "--templates", os.path.join(scratch, "templates"), "2", broken)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("%s: %s" % (broken, message), run.stderr)
                self.assertFalse(os.path.exists(out), "written despite the fault")


if __name__ == "__main__":
    unittest.main()
