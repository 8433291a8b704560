#!/usr/bin/env python3
"""Writes the six location files under assets/levels/ from the layouts below.

The JSON files are what the game reads; this script only saves hand-placing hundreds of boxes and
waypoints. Routes, starts and boss points are drawn on open ground with a fixed seed per location,
so running it again gives the same files. Format: assets/levels/README.md.

Each level file gets its navigation mesh baked beside it (<scene>.nav) by the game's own baker,
zb_nav_bake, so a location loads without building it. Build the baker first
(cmake --build --preset default --target zb_nav_bake); --baker PATH names another build of it.

    python3 scripts/make_levels.py            # rewrite the six files and their bakes
    python3 scripts/make_levels.py --check    # exit 1 if a file or bake differs from what it would write
"""

import json
import math
import random
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "levels"
BAKER = ROOT / "build" / "default" / "src" / "zb_nav_bake"

ROUTES_PER_SET = [16, 16, 16, 4]  # sets 0-2 must hold the largest enemy count (14)
BOSS_POINTS_PER_SET = [3, 3, 3, 3]
CLEARANCE = 1.0  # metres of open floor around every waypoint and along every route leg


class Level:
    def __init__(self, scene, half, seed):
        self.scene = scene
        self.half = half
        self.rng = random.Random(seed)
        self.boxes = []
        self.data = {}
        self._open = {}  # open ground by grid step, while the boxes stay as they are

    # Boxes are given by their footprint centre, the height of their bottom and their size.
    def box(self, name, x, y0, z, sx, sy, sz, colour, texture=None, uv=None):
        b = {
            "name": name,
            "position": [round(x, 2), round(y0 + sy / 2, 3), round(z, 2)],
            "size": [round(sx, 2), round(sy, 3), round(sz, 2)],
            "colour": colour,
        }
        if texture:
            b["texture"] = texture
            b["uv_scale"] = uv if uv is not None else max(1, round(max(sx, sy, sz) / 3))
        self.boxes.append(b)
        return b

    def floor(self, colour, texture, uv):
        h = self.half
        self.box("Floor", 0, -1, 0, 2 * h + 2, 1, 2 * h + 2, colour, texture, uv)

    def perimeter(self, height, colour, texture):
        h = self.half
        self.box("WallNorth", 0, 0, -h - 0.5, 2 * h + 2, height, 1, colour, texture)
        self.box("WallSouth", 0, 0, h + 0.5, 2 * h + 2, height, 1, colour, texture)
        self.box("WallWest", -h - 0.5, 0, 0, 1, height, 2 * h, colour, texture)
        self.box("WallEast", h + 0.5, 0, 0, 1, height, 2 * h, colour, texture)

    # A ramp made of steps, rising along +x, -x, +z or -z from (x, z).
    def stairs(self, name, x, z, direction, steps, rise, run, width, colour, texture=None):
        dx, dz = {"+x": (1, 0), "-x": (-1, 0), "+z": (0, 1), "-z": (0, -1)}[direction]
        for i in range(steps):
            cx = x + dx * (i + 0.5) * run
            cz = z + dz * (i + 0.5) * run
            sx = run if dx else width
            sz = run if dz else width
            self.box(f"{name}Step{i}", cx, 0, cz, sx, rise * (i + 1), sz, colour, texture)

    # --- open ground

    def blocked(self, x, z, clearance=CLEARANCE):
        h = self.half - 1.5
        if abs(x) > h or abs(z) > h:
            return True
        for b in self.boxes:
            if b["name"] == "Floor":
                continue
            top = b["position"][1] + b["size"][1] / 2
            bottom = b["position"][1] - b["size"][1] / 2
            if top <= 0.05 or bottom >= 1.9:
                continue
            if (abs(x - b["position"][0]) < b["size"][0] / 2 + clearance
                    and abs(z - b["position"][2]) < b["size"][2] / 2 + clearance):
                return True
        return False

    def clear_leg(self, a, b):
        d = math.dist(a, b)
        n = max(2, int(d / 0.25))
        return all(not self.blocked(a[0] + (b[0] - a[0]) * t / n, a[1] + (b[1] - a[1]) * t / n, 0.8)
                   for t in range(n + 1))

    def open_points(self, step=2.0):
        key = (step, len(self.boxes))
        if key in self._open:
            return self._open[key]
        pts = []
        h = self.half - 2
        v = -h
        while v <= h:
            w = -h
            while w <= h:
                if not self.blocked(v, w):
                    pts.append((round(v, 1), round(w, 1)))
                w += step
            v += step
        self._open[key] = pts
        return pts

    def nearest_open(self, x, z):
        return min(self.open_points(1.0), key=lambda p: math.dist(p, (x, z)))

    # --- spawn data

    def spawn_sets(self, starts):
        pts = self.open_points()
        sets = []
        for s, (sx, sz) in enumerate(starts):
            start = self.nearest_open(sx, sz)
            routes = []
            used = []
            tries = 0
            while len(routes) < ROUTES_PER_SET[s]:
                tries += 1
                if tries > 20000:
                    raise SystemExit(f"{self.scene}: cannot place routes of set {s}")
                first = self.rng.choice(pts)
                if math.dist(first, start) < 14:
                    continue
                if any(math.dist(first, u) < (5 if tries < 5000 else 3) for u in used):
                    continue
                route = [first]
                legs = self.rng.choice([1, 2, 2, 3])
                for _ in range(legs):
                    near = [p for p in pts if 5 <= math.dist(p, route[-1]) <= 14
                            and p not in route and self.clear_leg(route[-1], p)]
                    if not near:
                        break
                    route.append(self.rng.choice(near))
                if len(route) < 2:
                    continue
                used.append(first)
                routes.append([[p[0], 0, p[1]] for p in route])
            bosses = []
            tries = 0
            while len(bosses) < BOSS_POINTS_PER_SET[s]:
                tries += 1
                p = self.rng.choice(pts)
                if tries < 5000 and not 12 <= math.dist(p, start) <= 40:
                    continue
                if any(math.dist(p, (b["position"][0], b["position"][2])) < 6 for b in bosses):
                    continue
                bosses.append({"position": [p[0], 0, p[1]], "yaw": facing(p, start)})
            sets.append({
                "player_start": {"position": [start[0], 0, start[1]], "yaw": facing(start, (0, 0))},
                "boss_points": bosses,
                "routes": routes,
            })
        self.data["spawn_sets"] = sets

    def pickups(self, starts, ammo=6, health=4):
        """Ammunition and health packs on open ground, spread over the level."""
        pts = self.open_points()
        out = []
        tries = 0
        while len(out) < ammo + health and tries < 20000:
            tries += 1
            p = self.rng.choice(pts)
            if any(math.dist(p, s) < 8 for s in starts):
                continue
            if any(math.dist(p, (q["position"][0], q["position"][2])) < 10 for q in out):
                continue
            kind = "ammo" if len(out) < ammo else "health"
            out.append({"kind": kind, "position": [p[0], 0, p[1]],
                        "amount": 60 if kind == "ammo" else 35})
        self.data["pickups"] = {"respawn_seconds": 30, "items": out}


LEDGE_HEIGHTS = (1.3, 3.0)  # box tops too high to jump onto and low enough to climb
LEDGE_SIDES = {"+z": (0, 1), "-z": (0, -1), "+x": (1, 0), "-x": (-1, 0)}


def ledge(lv):
    """The first box of the layout whose top makes a climbable ledge on a side with open ground.

    Adds no box: the climb uses geometry the layout already has, so the routes and the navigation
    mesh stay as they are. Returns the ledge entry of the file."""
    for b in lv.boxes:
        (cx, cy, cz), (sx, sy, sz) = b["position"], b["size"]
        bottom, top = cy - sy / 2, cy + sy / 2
        if (b["name"] == "Floor" or bottom > 0.35
                or not LEDGE_HEIGHTS[0] <= top - bottom <= LEDGE_HEIGHTS[1]):
            continue
        if min(sx, sz) < 1.4:  # room to stand on the top
            continue
        for side, (dx, dz) in LEDGE_SIDES.items():
            along = sz if dx else sx  # the face's width
            depth = sx if dx else sz
            face = (cx + dx * depth / 2, cz + dz * depth / 2)
            # Open ground before the face, a landing on the top with nothing over it.
            ahead = [(face[0] + dx * d + (t * (dz != 0)), face[1] + dz * d + (t * (dx != 0)))
                     for d in (0.5, 1.0, 1.5, 2.5) for t in (-along / 4, 0, along / 4)]
            if any(not walk_clear(lv, x, z) for x, z in ahead):
                continue
            land = (round(face[0] - dx * 0.7, 2), round(top, 3), round(face[1] - dz * 0.7, 2))
            if any(o is not b and covers(o, land) for o in lv.boxes):
                continue
            width = round(along - 0.6, 2)
            climb = {"position": [round(face[0] + dx * 0.6, 2), 1.0, round(face[1] + dz * 0.6, 2)],
                     "size": [1.2 if dx else width, 2.0, width if dx else 1.2]}
            approach = {"position": [round(face[0] + dx * 2.25, 2), 1.0,
                                     round(face[1] + dz * 2.25, 2)],
                        "size": [4.5 if dx else round(along + 4, 2), 2.0,
                                 round(along + 4, 2) if dx else 4.5]}
            return {"name": b["name"] + "Ledge", "top": list(land), "climb": climb,
                    "approach": approach}
    raise SystemExit(f"{lv.scene}: no box makes a climbable ledge")


def walk_clear(lv, x, z, room=0.4):
    """Ground a player can stand on at (x, z): inside the walls, nothing above a kerb nearby."""
    h = lv.half - 1.0
    if abs(x) > h or abs(z) > h:
        return False
    for o in lv.boxes:
        (cx, cy, cz), (sx, sy, sz) = o["position"], o["size"]
        if cy + sy / 2 <= 0.35 or cy - sy / 2 >= 1.9:
            continue
        if abs(x - cx) < sx / 2 + room and abs(z - cz) < sz / 2 + room:
            return False
    return True


def covers(o, p):
    """True when box o stands over the landing point p (within a body's room above it)."""
    (cx, cy, cz), (sx, sy, sz) = o["position"], o["size"]
    return (abs(p[0] - cx) < sx / 2 + 0.35 and abs(p[2] - cz) < sz / 2 + 0.35
            and cy - sy / 2 < p[1] + 1.9 and cy + sy / 2 > p[1] + 0.01)


# --- props: the things of a place, placed after the spawn data so they never stand in its way


def seg_dist(p, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    L = dx * dx + dz * dz
    t = 0 if L == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / L))
    return math.dist(p, (ax + t * dx, az + t * dz))


class Props:
    def __init__(self, lv):
        self.lv = lv
        self.rng = random.Random(f"{lv.scene}/props")
        self.items = []
        self.solid = []  # footprints (x, z, half x, half z) of the props that take room
        # Nothing in the way of the ledge's climb: its approach stays clear ground.
        a = ledge(lv)["approach"]
        self.solid.append((a["position"][0], a["position"][2], a["size"][0] / 2, a["size"][2] / 2))
        d = lv.data
        self.points = [tuple(s["player_start"]["position"][::2]) for s in d["spawn_sets"]]
        self.legs = []
        for s in d["spawn_sets"]:
            self.points += [tuple(b["position"][::2]) for b in s["boss_points"]]
            for r in s["routes"]:
                self.points += [(w[0], w[2]) for w in r]
                self.legs += [((r[i][0], r[i][2]), (r[i + 1][0], r[i + 1][2]))
                              for i in range(len(r) - 1)]
        self.points += [tuple(q["position"][::2]) for q in d.get("pickups", {}).get("items", [])]

    def free(self, x, z, hx, hz, keep=1.8, wall_ok=False):
        r = math.hypot(hx, hz)
        h = self.lv.half - (0.3 if wall_ok else 1.5)
        if abs(x) + hx > h or abs(z) + hz > h:
            return False
        if any(math.dist((x, z), p) < r + keep + 0.7 for p in self.points):
            return False
        if any(seg_dist((x, z), a, b) < r + keep for a, b in self.legs):
            return False
        if any(abs(x - sx) < hx + shx + 0.4 and abs(z - sz) < hz + shz + 0.4
               for sx, sz, shx, shz in self.solid):
            return False
        if wall_ok:  # by the outer wall: the boxes inside the walls count, not the walls
            return not any(
                not b["name"].startswith(("Wall", "Floor"))
                and b["position"][1] + b["size"][1] / 2 > 0.05
                and abs(x - b["position"][0]) < b["size"][0] / 2 + r + 0.3
                and abs(z - b["position"][2]) < b["size"][2] / 2 + r + 0.3
                for b in self.lv.boxes)
        return not self.lv.blocked(x, z, r + 0.3)

    def place(self, kind, x, z, hx, hz, **extra):
        self.solid.append((x, z, hx, hz))
        self.items.append({"kind": kind, "position": [round(x, 2), 0, round(z, 2)], **extra})

    def scatter(self, kind, count, half, near=None, spread=6.0, **extra):
        """`count` props on free ground, each near one of `near` when given."""
        placed = tries = 0
        while placed < count and tries < 4000:
            tries += 1
            if near:
                cx, cz = self.rng.choice(near)
                x = cx + self.rng.uniform(-spread, spread)
                z = cz + self.rng.uniform(-spread, spread)
            else:
                h = self.lv.half - 3
                x, z = self.rng.uniform(-h, h), self.rng.uniform(-h, h)
            x, z = round(x, 1), round(z, 1)
            if self.free(x, z, half, half):
                self.place(kind, x, z, half, half, **extra)
                placed += 1

    def cluster(self, count, near, spread=5.0, barrel_share=0.5, crate_colour=None, barrel_colour=None):
        """Crates and barrels in little heaps, now and then a crate on a crate."""
        for _ in range(count):
            if self.rng.random() < barrel_share:
                extra = {"colour": barrel_colour} if barrel_colour else {}
                self.scatter("barrel", 1, 0.34, near, spread, **extra)
            else:
                size = round(self.rng.uniform(0.9, 1.4), 2)
                extra = {"size": size}
                if crate_colour:
                    extra["colour"] = crate_colour
                before = len(self.items)
                self.scatter("crate", 1, size / 2 + 0.02, near, spread, **extra)
                if len(self.items) > before and self.rng.random() < 0.3:
                    top = dict(self.items[-1])
                    top["position"] = [top["position"][0], size, top["position"][2]]
                    top["size"] = round(size * 0.8, 2)
                    self.items.append(top)

    def lamps(self, count, height=4.0, colour=None, near=None):
        extra = {"height": height}
        if colour:
            extra["colour"] = colour
        self.scatter("lamp", count, 0.5, near, 8.0, **extra)

    def fences(self, count, length_range=(4, 8), height=1.1, colour=None):
        """Runs of fence along the outer walls, too close to them for anybody to get behind."""
        placed = tries = 0
        edge = self.lv.half - 0.5  # half a metre in from the wall's face
        while placed < count and tries < 4000:
            tries += 1
            length = round(self.rng.uniform(*length_range), 1)
            along = round(self.rng.uniform(-edge + length / 2 + 2, edge - length / 2 - 2), 1)
            side = self.rng.choice([-edge, edge])
            along_x = self.rng.random() < 0.5
            x, z = (along, side) if along_x else (side, along)
            hx, hz = (length / 2, 0.1) if along_x else (0.1, length / 2)
            steps = max(2, int(length / 0.5))
            ok = all(self.free(x - hx + 2 * hx * t / steps, z - hz + 2 * hz * t / steps, 0.1, 0.1,
                               wall_ok=True) for t in range(steps + 1))
            if not ok:
                continue
            self.solid.append((x, z, hx, hz))
            ex, ez = (hx, 0) if along_x else (0, hz)
            item = {"kind": "fence", "position": [round(x - ex, 2), 0, round(z - ez, 2)],
                    "to": [round(x + ex, 2), 0, round(z + ez, 2)], "height": height}
            if colour:
                item["colour"] = colour
            self.items.append(item)
            placed += 1

    def decal(self, x, z, w, d, colour):
        self.items.append({"kind": "decal", "position": [round(x, 2), 0, round(z, 2)],
                           "size": [round(w, 2), round(d, 2)], "colour": colour})

    def stains(self, count, size_range, colours):
        """Marks on open ground; they take no room, so routes may cross them."""
        for _ in range(count):
            for _ in range(200):
                h = self.lv.half - 3
                x, z = round(self.rng.uniform(-h, h), 1), round(self.rng.uniform(-h, h), 1)
                w = self.rng.uniform(*size_range)
                d = self.rng.uniform(*size_range)
                if not self.lv.blocked(x, z, max(w, d) / 2 + 0.2):
                    self.decal(x, z, w, d, self.rng.choice(colours))
                    break

    def done(self):
        self.lv.data["props"] = self.items


def facing(frm, to):
    """Yaw in degrees (0 faces -z, positive turns right) that faces `frm` towards `to`."""
    dx, dz = to[0] - frm[0], to[1] - frm[1]
    if abs(dx) < 1e-6 and abs(dz) < 1e-6:
        return 0
    return round(math.degrees(math.atan2(dx, -dz)), 1)


def tune(tempo, wave, volume, melody, bass=None):
    t = {"tempo": tempo, "wave": wave, "volume": volume, "melody": melody.split()}
    if bass:
        t["bass"] = bass.split()
    return t


def go_cue(hz_note="E5"):
    return tune(300, "square", 0.6, f"{hz_note}:0.5 -:0.25 {hz_note}:0.5 -:0.25 {hz_note}:1")


def soldiers(names, skins, hp, accuracy, speed, scale=1.0):
    return [{
        "name": n,
        "skins": sk,
        "hit_points": h,
        "accuracy": a,
        "speed": sp,
        "scale": scale,
    } for n, sk, h, a, sp in zip(names, skins, hp, accuracy, speed)]


def skin(colour, texture="camo"):
    return {"colour": colour, "texture": texture}


def scatter(lv, name, count, size_range, height_range, colour, texture, keep_clear, margin=6):
    """Boxes dropped at random on open ground, away from `keep_clear` points."""
    placed = 0
    tries = 0
    while placed < count and tries < 5000:
        tries += 1
        sx = lv.rng.uniform(*size_range)
        sz = lv.rng.uniform(*size_range)
        sy = lv.rng.uniform(*height_range)
        h = lv.half - margin
        x = round(lv.rng.uniform(-h, h), 1)
        z = round(lv.rng.uniform(-h, h), 1)
        if any(math.dist((x, z), k) < 7 for k in keep_clear):
            continue
        if lv.blocked(x, z, max(sx, sz) / 2 + 2.5):
            continue
        lv.box(f"{name}{placed}", x, 0, z, sx, sy, sz, colour, texture)
        placed += 1


def common(lv, sky, light_colour, light_dir, ambient, fog, bed, bed_volume):
    lv.data.update({
        "scene": lv.scene,
        "bounds": {"min": [-lv.half - 1, -2, -lv.half - 1], "max": [lv.half + 1, 40, lv.half + 1]},
        "sky": sky,
        "light": {"colour": light_colour, "direction": light_dir, "ambient": ambient},
        "fog": {"start": fog[0], "end": fog[1]},
        "ambience": {"bed": bed, "volume": bed_volume},
    })


def industrial():
    lv = Level("My_Scene_Industrial", 45, 101)
    common(lv, "#8ea3b5", "#f2efe6", [-0.5, -1, -0.35], 0.4, (25, 95), "machinery", 0.5)
    lv.floor("#7d8084", "concrete", 24)
    lv.perimeter(7, "#6d7278", "metal")
    starts = [(-36, 36), (36, -36), (36, 36), (-36, -36)]
    # Two warehouses with a loading dock each.
    for i, (x, z) in enumerate([(-20, -22), (20, 22)]):
        lv.box(f"Warehouse{i}", x, 0, z, 18, 9, 12, "#8b7a62", "metal")
        lv.box(f"WarehouseRoof{i}", x, 9, z, 19, 0.6, 13, "#5b5f66", "metal")
        dock_z = z + (7.5 if i == 0 else -7.5)
        lv.box(f"Dock{i}", x, 0, dock_z, 10, 1.2, 3, "#6f7176", "concrete")
        lv.stairs(f"DockRamp{i}", x + 5, dock_z, "+x", 4, 0.3, 0.8, 3, "#74777c", "concrete")
    # Rows of shipping containers, some stacked.
    colours = ["#a0482e", "#2f6d8c", "#c2a032", "#3f7a45", "#7a3f7a"]
    for row, z in enumerate([-4, 6]):
        for k in range(5):
            x = -26 + k * 13
            c = colours[(row * 2 + k) % len(colours)]
            lv.box(f"Container{row}_{k}", x, 0, z, 6.1, 2.6, 2.4, c, "metal")
            if (row + k) % 2 == 0:
                lv.box(f"ContainerTop{row}_{k}", x + 0.4, 2.6, z, 6.1, 2.6, 2.4,
                       colours[(row + k + 3) % len(colours)], "metal")
    # Fuel tanks and a pipe bridge.
    for i, (x, z) in enumerate([(30, -8), (34, -2), (-33, 12)]):
        lv.box(f"Tank{i}", x, 0, z, 3.5, 5, 3.5, "#b9bcc0", "metal")
    lv.box("PipeBridge", 0, 5, -30, 30, 0.8, 1.2, "#555a60", "metal")
    for i, x in enumerate([-14, 14]):
        lv.box(f"PipeLeg{i}", x, 0, -30, 0.8, 5, 0.8, "#555a60", "metal")
    scatter(lv, "Crate", 14, (1.0, 1.6), (1.0, 1.6), "#9c7b4f", "planks", starts)
    lv.spawn_sets(starts)
    lv.pickups(starts)
    dress_industrial(lv)
    lv.data.update(templates("#4f5a46", "#3d4650", "#5c5243"))
    lv.data["boss_arrival"] = {"colour": "#ff7a20", "radius": 2.2, "height": 7, "seconds": 2.5}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff3b30",
                               "blink_seconds": 0.35}
    lv.data["music"] = tune(118, "square", 0.22,
                            "E4:0.5 G4:0.5 A4:1 E4:0.5 G4:0.5 B4:1 A4:0.5 G4:0.5 E4:1 D4:1 E4:2",
                            "E2:1 E2:1 G2:1 G2:1 A2:1 A2:1 D2:1 E2:1 E2:2")
    lv.data["go_cue"] = go_cue("E5")
    return lv


def dust():
    lv = Level("My_Scene_Dust", 44, 202)
    common(lv, "#a8c4e0", "#fff1d6", [-0.3, -1, -0.5], 0.38, (35, 120), "village", 0.45)
    lv.floor("#c2a476", "sand", 20)
    lv.perimeter(6, "#c8b08a", "sandstone")
    starts = [(-34, 34), (34, -34), (-34, -34), (34, 34)]
    # Long lane walls with doorways: the classic three lanes.
    for i, x in enumerate([-14, 14]):
        lv.box(f"LaneWallA{i}", x, 0, -26, 1.2, 4, 28, "#cdb487", "sandstone")
        lv.box(f"LaneWallB{i}", x, 0, 22, 1.2, 4, 28, "#cdb487", "sandstone")
    lv.box("MidWall", 0, 0, -10, 16, 4, 1.2, "#c4aa7c", "sandstone")
    lv.box("ArchTop", 0, 4, -10, 16, 1.0, 1.4, "#b89a6a", "sandstone")
    # Houses in the corners of the lanes.
    for i, (x, z) in enumerate([(-30, -6), (30, 8), (-28, 16), (28, -18), (0, 26)]):
        lv.box(f"House{i}", x, 0, z, 8, 5 + (i % 2) * 2, 7, "#d8c49a", "sandstone")
        lv.box(f"HouseLedge{i}", x, 5 + (i % 2) * 2, z, 8.6, 0.4, 7.6, "#a88c5c", "sandstone")
    lv.stairs("Catwalk", 20, -3, "+z", 5, 0.3, 0.9, 2.5, "#b89a6a", "sandstone")
    lv.box("CatwalkTop", 20, 0, 4, 2.5, 1.5, 3, "#b89a6a", "sandstone")
    scatter(lv, "Crate", 16, (1.1, 1.8), (1.1, 1.8), "#9a7a48", "planks", starts)
    lv.spawn_sets(starts)
    lv.pickups(starts)
    dress_dust(lv)
    lv.data.update(templates("#8a7a55", "#6b5d47", "#4c4a3f"))
    lv.data["boss_arrival"] = {"colour": "#ffb030", "radius": 2.4, "height": 6, "seconds": 2.0}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff4a20",
                               "blink_seconds": 0.4}
    lv.data["music"] = tune(104, "triangle", 0.28,
                            "D4:0.5 F4:0.5 G4:0.5 A4:1.5 G4:0.5 F4:0.5 E4:1 D4:0.5 C#4:0.5 D4:2",
                            "D2:2 D2:2 A1:2 D2:2")
    lv.data["go_cue"] = go_cue("D5")
    return lv


def desert():
    lv = Level("My_Scene_Desert", 48, 303)
    common(lv, "#9cc8ec", "#fff6dc", [-0.2, -1, -0.2], 0.42, (35, 120), "wind", 0.5)
    lv.floor("#d9b97c", "sand", 26)
    lv.perimeter(5, "#b08d5a", "sandstone")
    starts = [(0, 40), (40, -38), (-40, -38), (0, -40)]
    # Adobe huts around a dry well, rocks and low dunes of stepped sand.
    for i, (x, z) in enumerate([(-12, -6), (10, -12), (14, 10), (-14, 14)]):
        lv.box(f"Hut{i}", x, 0, z, 6, 3.6, 6, "#c39a62", "sandstone")
        lv.box(f"HutRoof{i}", x, 3.6, z, 6.6, 0.4, 6.6, "#8d6a40", "planks")
    lv.box("Well", 0, 0, 0, 2.5, 1.0, 2.5, "#8d7f6a", "stone")
    for i, (x, z, s) in enumerate([(-30, -20, 5), (28, -28, 4), (32, 20, 6), (-26, 28, 4)]):
        lv.box(f"Rock{i}", x, 0, z, s, s * 0.7, s * 0.8, "#9a7f60", "stone")
        lv.box(f"RockTop{i}", x + 0.5, s * 0.7, z, s * 0.6, s * 0.4, s * 0.5, "#8a6f52", "stone")
    for i, (x, z) in enumerate([(-36, 0), (36, 0)]):
        for k in range(3):
            lv.box(f"Dune{i}_{k}", x, 0, z, 10 - 3 * k, 0.3 * (k + 1), 16 - 4 * k, "#d2b070", "sand")
    scatter(lv, "Barrel", 12, (0.8, 1.0), (1.0, 1.2), "#6d4c2c", "planks", starts)
    lv.spawn_sets(starts)
    lv.pickups(starts)
    dress_desert(lv)
    lv.data.update(templates("#b89a70", "#a07d54", "#7a6a50"))
    lv.data["boss_arrival"] = {"colour": "#ffd040", "radius": 2.6, "height": 8, "seconds": 2.2}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff6a00",
                               "blink_seconds": 0.45}
    lv.data["music"] = tune(92, "sine", 0.3,
                            "A3:1 C4:0.5 D4:0.5 E4:1 G4:1 E4:0.5 D4:0.5 C4:1 A3:2",
                            "A1:2 E2:2 A1:2 G1:2")
    lv.data["go_cue"] = go_cue("A5")
    return lv


def city():
    lv = Level("My_Scene_City", 48, 404)
    common(lv, "#8aa0c0", "#e8ecf4", [-0.6, -1, -0.2], 0.36, (25, 100), "traffic", 0.45)
    lv.floor("#4a4e55", "asphalt", 30)
    lv.perimeter(10, "#6a6f78", "brick")
    starts = [(-13.5, 42), (13.5, -42), (42, 13.5), (-42, -13.5)]  # down the streets
    # A grid of blocks with streets between them.
    k = 0
    for bx in (-27, 0, 27):
        for bz in (-27, 0, 27):
            if (bx, bz) == (0, 0):
                continue
            height = 8 + ((k * 7) % 5) * 3
            lv.box(f"Sidewalk{k}", bx, 0, bz, 17, 0.15, 17, "#8d8f93", "tiles")
            lv.box(f"Building{k}", bx, 0.15, bz, 13, height, 13,
                   ["#7a5c4a", "#8a8f98", "#6b7a8a", "#9a8a72"][k % 4], "brick")
            k += 1
    # The square in the middle: a fountain and benches.
    lv.box("Fountain", 0, 0, 0, 5, 0.8, 5, "#9a9ea6", "stone")
    lv.box("FountainPillar", 0, 0.8, 0, 1, 2, 1, "#b0b4bc", "stone")
    cars = [(-13.5, -30, "#a02a2a"), (13.5, -20, "#2a4aa0"), (-13.5, 16, "#d0d0d0"),
            (13.5, 32, "#303030"), (-30, -13.5, "#c8a020"), (22, 13.5, "#2a7a3a")]
    for i, (x, z, c) in enumerate(cars):
        along_z = abs(x) == 13.5
        lv.box(f"Car{i}", x, 0, z, 1.9 if along_z else 4.2, 1.1, 4.2 if along_z else 1.9, c, "metal")
        lv.box(f"CarCab{i}", x, 1.1, z, 1.7 if along_z else 2.2, 0.7, 2.2 if along_z else 1.7,
               "#243040", "metal")
    lv.spawn_sets(starts)
    lv.pickups(starts)
    # A loading platform against a block's street side, on its pavement (off every route): the
    # city's ledge. Placed after the routes, so it changes none of them.
    lv.box("LoadingDock", 19.5, 0.15, 0, 2, 1.6, 4, "#5d6168", "concrete")
    dress_city(lv)
    lv.data.update(templates("#3a3f48", "#55504a", "#2e3a2e"))
    lv.data["boss_arrival"] = {"colour": "#40a0ff", "radius": 2.2, "height": 9, "seconds": 2.0}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff3050",
                               "blink_seconds": 0.3}
    lv.data["music"] = tune(128, "saw", 0.18,
                            "C4:0.5 C4:0.5 D#4:0.5 F4:0.5 G4:1 F4:0.5 D#4:0.5 C4:1 A#3:1 C4:2",
                            "C2:0.5 C2:0.5 C2:0.5 C2:0.5 G1:1 G1:1 A#1:1 A#1:1 C2:2")
    lv.data["go_cue"] = go_cue("C5")
    return lv


def snow():
    lv = Level("My_Scene_Snow", 46, 505)
    common(lv, "#c0d0e0", "#eef4ff", [-0.3, -1, 0.4], 0.5, (15, 75), "blizzard", 0.5)
    lv.floor("#e8eef2", "snow", 24)
    lv.perimeter(5, "#9aa6b0", "stone")
    starts = [(-38, 0), (38, 0), (0, -38), (0, 38)]
    lv.box("FrozenLake", 14, 0, -14, 16, 0.04, 12, "#b8d8ea", "tiles")
    for i, (x, z) in enumerate([(-16, -14), (-20, 10), (8, 18), (24, 6)]):
        lv.box(f"Cabin{i}", x, 0, z, 7, 3.2, 5, "#7a5534", "planks")
        lv.box(f"CabinRoof{i}", x, 3.2, z, 7.8, 0.8, 5.8, "#f0f4f8", "snow")
        lv.box(f"CabinRidge{i}", x, 4.0, z, 7.8, 0.6, 2.4, "#f0f4f8", "snow")
    lv.box("RadioTower", 0, 0, 0, 2, 12, 2, "#6a7078", "metal")
    trees = 0
    for _ in range(400):
        if trees >= 22:
            break
        x = round(lv.rng.uniform(-40, 40), 1)
        z = round(lv.rng.uniform(-40, 40), 1)
        if any(math.dist((x, z), s) < 8 for s in starts) or lv.blocked(x, z, 3.5):
            continue
        lv.box(f"PineTrunk{trees}", x, 0, z, 0.6, 2, 0.6, "#5a3e28", "planks")
        for k, (w, y) in enumerate([(3.2, 2), (2.4, 3.4), (1.4, 4.6)]):
            lv.box(f"PineCrown{trees}_{k}", x, y, z, w, 1.4, w, "#2e5a3a", "leaves")
        trees += 1
    scatter(lv, "SnowBank", 8, (2.0, 4.0), (0.8, 1.4), "#f4f8fb", "snow", starts)
    lv.spawn_sets(starts)
    lv.pickups(starts)
    dress_snow(lv)
    lv.data.update(templates("#e6eaee", "#9aa2ac", "#5a6470"))
    lv.data["boss_arrival"] = {"colour": "#80e0ff", "radius": 2.4, "height": 7, "seconds": 2.4}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff2a2a",
                               "blink_seconds": 0.5}
    lv.data["music"] = tune(84, "triangle", 0.3,
                            "B3:1 D4:1 F#4:1 E4:0.5 D4:0.5 B3:1 A3:1 B3:2",
                            "B1:2 G1:2 D2:2 F#1:2")
    lv.data["go_cue"] = go_cue("B5")
    return lv


def aztec():
    lv = Level("My_Scene_Aztec", 46, 606)
    common(lv, "#90b8d8", "#fff0d0", [-0.4, -1, 0.3], 0.4, (25, 95), "jungle", 0.45)
    lv.floor("#5f7a40", "grass", 24)
    lv.perimeter(6, "#7f7a62", "stone")
    starts = [(-38, 38), (38, 38), (38, -38), (-38, -38)]
    # A stepped pyramid with a shrine on top and stairs up its south face.
    for k in range(5):
        w = 18 - 3 * k
        lv.box(f"PyramidTier{k}", 0, 1.2 * k, -4, w, 1.2, w, "#8f8a6a", "stone")
    lv.box("Shrine", 0, 6, -4, 4, 3, 4, "#7a6e52", "stone")
    lv.stairs("PyramidStairs", 0, 5, "-z", 6, 0.3, 0.6, 3, "#a09a78", "stone")
    # Columns along a causeway, broken walls and a water channel.
    for i in range(6):
        x = -20 + i * 8
        lv.box(f"Column{i}", x, 0, 18, 1.4, 5 - (i % 3), 1.4, "#a8a084", "stone")
    for i, (x, z, sx, sz) in enumerate([(-28, -12, 1.2, 14), (28, -18, 1.2, 10),
                                        (-16, -28, 12, 1.2), (20, 28, 12, 1.2)]):
        lv.box(f"RuinWall{i}", x, 0, z, sx, 3 + i % 2, sz, "#7c7658", "stone")
        lv.box(f"Vines{i}", x, 3 + i % 2, z, sx + 0.2, 0.5, sz + 0.2, "#3f6a2c", "leaves")
    lv.box("Channel", 0, 0, 30, 30, 0.05, 3, "#3a7a8a", "tiles")
    scatter(lv, "Bush", 12, (1.2, 2.2), (1.0, 1.8), "#3d6a2a", "leaves", starts)
    lv.spawn_sets(starts)
    lv.pickups(starts)
    dress_aztec(lv)
    lv.data.update(templates("#4a6a34", "#6a5a3a", "#3a4a2a"))
    lv.data["boss_arrival"] = {"colour": "#40ff80", "radius": 2.5, "height": 8, "seconds": 2.6}
    lv.data["boss_warning"] = {"text": "WARNING! BOSS INCOMING", "colour": "#ff3b30",
                               "blink_seconds": 0.4}
    lv.data["music"] = tune(100, "square", 0.2,
                            "G3:0.5 A3:0.5 C4:1 D4:0.5 C4:0.5 A3:1 G3:0.5 E3:0.5 G3:2",
                            "G1:1 G1:1 C2:1 C2:1 D2:1 D2:1 G1:2")
    lv.data["go_cue"] = go_cue("G5")
    return lv


# --- what each place holds besides its buildings

def dress_industrial(lv):
    pr = Props(lv)
    near = [(-20, -13), (20, 13), (30, -5), (-33, 12), (0, 1), (-26, -30), (26, 30)]
    pr.cluster(22, near, 6, 0.55, barrel_colour="#2f5f8a")
    pr.cluster(8, near, 6, 1.0, barrel_colour="#a83a22")
    pr.lamps(9, 5.0, "#fff2c8")
    pr.fences(5, (5, 9), 1.6, "#8a9096")
    pr.stains(14, (1.2, 3.5), ["#4a4c4f", "#3e4043", "#55524a"])
    for x in (-26, -13, 0, 13, 26):  # painted lines along the container rows
        pr.decal(x, 1, 6.6, 0.15, "#d8b832")
    pr.done()


def dress_dust(lv):
    pr = Props(lv)
    near = [(-30, -6), (30, 8), (-28, 16), (28, -18), (0, 26), (0, -14)]
    pr.cluster(18, near, 6, 0.35, crate_colour="#8a6a3e", barrel_colour="#5a6a3a")
    pr.lamps(6, 3.5, "#ffd890")
    pr.fences(4, (3, 6), 1.0, "#6e5534")
    pr.stains(16, (1.5, 4.0), ["#b0915f", "#a98a58", "#cbb08a"])
    pr.done()


def dress_desert(lv):
    pr = Props(lv)
    near = [(-12, -6), (10, -12), (14, 10), (-14, 14), (0, 0)]
    pr.cluster(14, near, 7, 0.6, crate_colour="#8d6a40", barrel_colour="#6d4c2c")
    pr.lamps(4, 3.2, "#ffcf80", near)
    pr.fences(6, (4, 9), 1.0, "#7a5a36")
    pr.stains(18, (2.0, 5.0), ["#c9a86c", "#bf9c5e", "#e0c48e"])
    pr.done()


def dress_city(lv):
    pr = Props(lv)
    pr.lamps(14, 5.5, "#fff4d8")
    near = [(bx + sx * 9, bz + sz * 9) for bx in (-27, 0, 27) for bz in (-27, 0, 27)
            for sx in (-1, 1) for sz in (-1, 1) if (bx, bz) != (0, 0)]
    pr.cluster(16, near, 2.5, 0.6, crate_colour="#6a5a44", barrel_colour="#3a4a3a")
    pr.fences(4, (3, 6), 1.0, "#d05a20")
    # Dashed white lines down the middle of the four streets.
    for c in (-13.5, 13.5):
        for k in range(-11, 12):
            v = k * 4.0
            if abs(abs(v) - 13.5) > 3:
                pr.decal(c, v, 0.15, 1.8, "#d8d8d0")
                pr.decal(v, c, 1.8, 0.15, "#d8d8d0")
    pr.stains(10, (1.0, 2.5), ["#3a3d42", "#2f3236"])
    pr.done()


def dress_snow(lv):
    pr = Props(lv)
    near = [(-16, -14), (-20, 10), (8, 18), (24, 6), (0, 0)]
    pr.cluster(14, near, 6, 0.45, crate_colour="#6e5a40", barrel_colour="#5a6a7a")
    pr.lamps(6, 3.5, "#ffe2a0", near)
    pr.fences(6, (4, 8), 1.1, "#5a4430")
    pr.stains(14, (2.0, 5.0), ["#cfe0ec", "#d8dfe6", "#c4d6e4"])
    pr.done()


def dress_aztec(lv):
    pr = Props(lv)
    near = [(0, 10), (-28, -12), (28, -18), (-16, -28), (20, 28), (-20, 18), (20, 18)]
    pr.cluster(12, near, 6, 0.25, crate_colour="#7a6038", barrel_colour="#6a4a2a")
    pr.lamps(8, 2.4, "#ffb060", near)
    pr.fences(4, (4, 7), 1.0, "#6a5030")
    pr.stains(18, (1.5, 4.0), ["#4f6a34", "#56703a", "#8a8462"])
    pr.done()


def templates(base, second, third):
    """Three regular soldiers and three bosses, each with a few skins of the location's camo."""
    enemies = soldiers(
        ["Rifleman", "Gunner", "Scout"],
        [[skin(base), skin(second)], [skin(second), skin(third)], [skin(third), skin(base),
                                                                  skin("#6a4a3a", "cloth")]],
        [100, 140, 80], [0.45, 0.4, 0.55], [3.2, 2.8, 3.8])
    bosses = soldiers(
        ["Commander", "Juggernaut", "Warlord"],
        [[skin("#7a1e1e", "armour")], [skin("#2a2a2a", "armour"), skin("#4a3a1a", "armour")],
         [skin("#5a1a5a", "armour")]],
        [600, 900, 1200], [0.6, 0.55, 0.7], [3.0, 2.6, 3.2], scale=1.35)
    return {"enemy_templates": enemies, "boss_templates": bosses}


# --- writing: one box, one route, one template a line, so a diff reads like the level changed

def dump(data):
    def one(v):
        return json.dumps(v, separators=(", ", ": "))

    lines = ["{"]
    keys = list(data.keys())
    for i, k in enumerate(keys):
        v = data[k]
        end = "," if i + 1 < len(keys) else ""
        if k in ("boxes", "props"):
            lines.append(f'  "{k}": [')
            lines += [f"    {one(b)}{',' if j + 1 < len(v) else ''}" for j, b in enumerate(v)]
            lines.append(f"  ]{end}")
        elif k == "spawn_sets":
            lines.append(f'  "{k}": [')
            for j, s in enumerate(v):
                lines.append("    {")
                lines.append(f'      "player_start": {one(s["player_start"])},')
                lines.append('      "boss_points": [')
                lines += [f"        {one(b)}{',' if n + 1 < len(s['boss_points']) else ''}"
                          for n, b in enumerate(s["boss_points"])]
                lines.append("      ],")
                lines.append('      "routes": [')
                lines += [f"        {one(r)}{',' if n + 1 < len(s['routes']) else ''}"
                          for n, r in enumerate(s["routes"])]
                lines.append("      ]")
                lines.append(f"    }}{',' if j + 1 < len(v) else ''}")
            lines.append(f"  ]{end}")
        elif k == "pickups":
            lines.append(f'  "{k}": {{"respawn_seconds": {v["respawn_seconds"]}, "items": [')
            lines += [f"    {one(t)}{',' if j + 1 < len(v['items']) else ''}"
                      for j, t in enumerate(v["items"])]
            lines.append(f"  ]}}{end}")
        elif k in ("enemy_templates", "boss_templates", "ledges"):
            lines.append(f'  "{k}": [')
            lines += [f"    {one(t)}{',' if j + 1 < len(v) else ''}" for j, t in enumerate(v)]
            lines.append(f"  ]{end}")
        else:
            lines.append(f'  "{k}": {one(v)}{end}')
    lines.append("}")
    return "\n".join(lines) + "\n"


def bake(scenes, check, baker):
    if not baker.exists():
        print(f"no level baker at {baker}: build it (cmake --build --preset default --target "
              "zb_nav_bake) or name it with --baker PATH")
        return 1
    cmd = [str(baker)] + (["--check"] if check else []) + [str(OUT.parent)] + scenes
    return subprocess.run(cmd).returncode


def main():
    args = sys.argv[1:]
    check = "--check" in args
    baker = Path(args[args.index("--baker") + 1]).resolve() if "--baker" in args[:-1] else BAKER
    scenes = []
    OUT.mkdir(parents=True, exist_ok=True)
    differs = []
    for make in (industrial, dust, desert, city, snow, aztec):
        lv = make()
        order = ["scene", "bounds", "sky", "light", "fog", "ambience", "music", "go_cue",
                 "boss_arrival", "boss_warning", "enemy_templates", "boss_templates", "pickups",
                 "spawn_sets"]
        data = {k: lv.data[k] for k in order}
        data["ledges"] = [ledge(lv)]
        data["boxes"] = lv.boxes
        data["props"] = lv.data["props"]
        text = dump(data)
        json.loads(text)  # what we write must read back
        path = OUT / f"{lv.scene}.json"
        scenes.append(lv.scene)
        if check:
            if not path.exists() or path.read_text() != text:
                differs.append(path.name)
        else:
            path.write_text(text)
            print(f"wrote {path.relative_to(ROOT)}: {len(lv.boxes)} boxes, "
                  f"{len(lv.data['props'])} props")
    if differs:
        print("out of date: " + ", ".join(differs))
        return 1
    return bake(scenes, check, baker)


if __name__ == "__main__":
    sys.exit(main())
