# The wooden sling (`make models` runs every script here): the fork (its handle's axis the y
# axis, the prong tips where the bands start), the cord wound round its grip, the leather pouch
# (centred on the origin, open to +z), the steel sling and one rubber strand.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import shapes  # noqa: E402

shapes.start()

TIP_X, TIP_Y = 0.04, 0.128  # where each band starts [m]

fork = shapes.along([(0, -0.05, 0), (0, 0.058, 0)], 0.0105, 0.0095)
for side in (-1, 1):
    fork += shapes.along([(0, 0.05, 0), (side * 0.026, 0.088, 0), (side * TIP_X, TIP_Y, 0)], 0.0092, 0.0078)
    fork += [((side * TIP_X, TIP_Y + 0.002, 0), 0.0088)]
shapes.blob("Fork", fork)

# The cord: a helix of small balls round the grip.
helix = []
for i in range(200):
    a = i * 2 * math.pi / 20
    helix.append(((0.0115 * math.cos(a), -0.046 + i * 0.00038, 0.0115 * math.sin(a)), 0.0034))
shapes.blob("Wrap", helix, resolution=0.0008)

# The pouch: a cupped strip of leather behind the stone.
pouch = []
for y in (-0.005, 0.0, 0.005):
    pouch += shapes.along([(0.024 * math.sin(a), y, -0.012 * math.cos(a)) for a in
                           (math.radians(d) for d in range(-80, 81, 10))], 0.0045, 0.0045)
shapes.blob("Pouch", pouch)

# The steel sling of the later levels: a bent rod frame over a rubber grip, its prongs' tips
# where the wooden one's are.
frame = []
for side in (-1, 1):
    frame += shapes.along([(0, 0.03, 0), (side * 0.02, 0.05, 0), (side * TIP_X, 0.075, 0), (side * TIP_X, TIP_Y, 0)],
                          0.0055, 0.005)
shapes.blob("SteelFrame", frame, resolution=0.0008)
shapes.blob("SteelGrip", shapes.along([(0, -0.05, 0), (0, 0.038, 0)], 0.0125, 0.0115))

shapes.band("Band", 0.0032)

shapes.export(shapes.output_path(os.path.join(os.path.dirname(__file__), "../../data/models/sling.glb")))
