# The first-person hands (`make models` runs every script here): the left fist round the
# sling's handle (its axis the y axis), the right hand pinching the pouch (at the origin), and
# the sleeve with its cuff (wrist at the origin, the forearm down along -y).
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import shapes  # noqa: E402

shapes.start()

# The left fist: four fingers round the handle from the palm on its left, the thumb across the
# near side over them.
fist = []
for y, radius in ((0.024, 0.0092), (0.008, 0.0095), (-0.008, 0.009), (-0.022, 0.008)):
    fist += shapes.along(shapes.arc((0, 0), 0.02, y, 160, -35, 9), radius, radius * 0.85)
for y in (-0.024, -0.008, 0.008, 0.024):
    fist += shapes.along([(-0.03, y, 0.012), (-0.036, y, -0.004), (-0.03, y, -0.016)], 0.014, 0.014)
fist += shapes.along([(-0.03, 0.012, -0.02), (-0.014, 0.026, -0.026), (0.006, 0.031, -0.024), (0.018, 0.031, -0.014)],
                     0.011, 0.0085)
fist += shapes.along([(-0.032, -0.03, -0.008), (-0.036, -0.06, -0.024)], 0.019, 0.02)
shapes.blob("FistLeft", fist)

# The right hand behind the pouch: thumb on top, the bent index finger under it, the other
# fingers curled below.
pinch = []
pinch += shapes.along([(0.026, -0.012, -0.058), (0.012, 0.004, -0.03), (0.004, 0.008, -0.01)], 0.011, 0.0085)
pinch += shapes.along([(0.02, -0.03, -0.05), (0.004, -0.022, -0.022), (0.0, -0.01, -0.006)], 0.0105, 0.0085)
for y, radius in ((-0.044, 0.0098), (-0.06, 0.0092), (-0.074, 0.0082)):
    pinch += shapes.along([(0.026, y, -0.055), (0.008, y, -0.034), (0.004, y - 0.006, -0.05)], radius, radius * 0.9)
for y in (-0.07, -0.055, -0.04, -0.025):
    pinch += shapes.along([(0.03, y, -0.062), (0.032, y, -0.075)], 0.015, 0.015)
pinch += shapes.along([(0.032, -0.07, -0.075), (0.036, -0.1, -0.09)], 0.019, 0.02)
shapes.blob("PinchRight", pinch)

# The forearm in its sleeve, and the cuff round the wrist.
shapes.tube("Sleeve", 0.036, 0.029, -0.26, -0.012)
shapes.tube("Cuff", 0.033, 0.032, -0.03, 0.004)

shapes.export(shapes.output_path(os.path.join(os.path.dirname(__file__), "../../data/models/hands.glb")))
