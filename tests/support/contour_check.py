#!/usr/bin/python3
"""Reads the contours of a DXF drawing as today's readers do: ezdxf, and
GDAL/OGR (ogrinfo, and ogr2ogr into a GeoPackage read back by ogrinfo).

Usage: contour_check.py FILE [LEVEL...]

Prints one JSON object of counts:
  ok             ezdxf loaded the file and its auditor found no error
  labels         TEXTs on ISON
  upside_down    of them, those whose rotation lies outside (-90, 90]
  in_boxes       contour vertices inside the outline ezdxf gives a label
                 (only the contours at the label's level when the contours
                 carry their level)
  across_boxes   contour segments that cross such an outline
  contours       POLYLINEs on ISO1 and ISO2
  elevated       of them, those with an elevation that every vertex shares
  off_level      elevated contours whose elevation is not one of the LEVELs
  ogr_lines      ISO1 and ISO2 line features OGR reads from the drawing
  ogr_lines_z    of them, those whose every point has one Z
  ogr_off_level  of these, those whose Z is not one of the LEVELs
  gpkg_lines_z   line features with one Z in the GeoPackage ogr2ogr makes
  gpkg_off_level of these, those whose Z is not one of the LEVELs
Without LEVELs the levels are the elevations ezdxf read.  OGR reads no
binary drawing of this DXF version: for one the ogr_ and gpkg_ counts stay
0.  Exits 1 when a reader refuses the file, 2 on wrong usage.
"""
import json
import logging
import os
import re
import subprocess
import sys
import tempfile

CONTOUR_LAYERS = ("ISO1", "ISO2")


def near(a, b):
    return abs(a - b) <= 1e-4 * max(1.0, abs(a), abs(b))


def inside(poly, x, y):
    """Whether (x, y) lies strictly inside the convex outline `poly`."""
    sign = 0
    n = len(poly)
    for k in range(n):
        (x1, y1), (x2, y2) = poly[k], poly[(k + 1) % n]
        c = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)
        if abs(c) < 1e-9:
            return False
        s = 1 if c > 0 else -1
        if sign == 0:
            sign = s
        elif s != sign:
            return False
    return True


def segments_cross(p, q, r, s):
    def side(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    d1, d2 = side(r, s, p), side(r, s, q)
    d3, d4 = side(p, q, r), side(p, q, s)
    return d1 * d2 < 0 and d3 * d4 < 0


def crosses(poly, a, b):
    if inside(poly, *a) or inside(poly, *b):
        return True
    n = len(poly)
    return any(segments_cross(a, b, poly[k], poly[(k + 1) % n]) for k in range(n))


def label_outline(text):
    from ezdxf import disassemble
    for primitive in disassemble.to_primitives([text]):
        points = [(v.x, v.y) for v in primitive.vertices()]
        if len(points) > 1 and points[0] == points[-1]:
            points = points[:-1]
        return points
    return []


def ogr_lines(path):
    """(layer, [z of every point]) of each line feature ogrinfo reads."""
    out = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("ogrinfo: " + out.stderr.strip())
    lines, layer = [], None
    for line in out.stdout.splitlines():
        m = re.match(r"\s*Layer \(String\) = (\S+)", line)
        if m:
            layer = m.group(1)
            continue
        m = re.match(r"\s*(MULTI)?LINESTRING( Z)? \((.*)\)\s*$", line)
        if m:
            zs = []
            if m.group(2):
                for point in m.group(3).replace("(", "").replace(")", "").split(","):
                    zs.append(float(point.split()[2]))
            lines.append((layer, zs))
    return lines


def tally(lines, levels):
    with_z, off = 0, 0
    for layer, zs in lines:
        if layer not in CONTOUR_LAYERS or not zs or any(z != zs[0] for z in zs):
            continue
        with_z += 1
        off += not any(near(zs[0], level) for level in levels)
    return with_z, off


def main(argv):
    if len(argv) < 2:
        print("usage: contour_check.py FILE [LEVEL...]", file=sys.stderr)
        return 2
    logging.disable(logging.WARNING)  # ezdxf's notes on missing fonts
    import ezdxf
    path = argv[1]
    report = {"ok": False, "labels": 0, "upside_down": 0, "in_boxes": 0, "across_boxes": 0,
              "contours": 0, "elevated": 0, "off_level": 0, "ogr_lines": 0, "ogr_lines_z": 0,
              "ogr_off_level": 0, "gpkg_lines_z": 0, "gpkg_off_level": 0}
    try:
        doc = ezdxf.readfile(path)
        auditor = doc.audit()
    except Exception as e:  # every refusal is a failed check
        report["error"] = "%s: %s" % (type(e).__name__, e)
        print(json.dumps(report))
        return 1
    report["ok"] = not auditor.has_errors
    contours = []  # (level or None, [(x, y)])
    labels = []    # (level, outline)
    for e in doc.modelspace():
        layer = e.dxf.get("layer", "0")
        if e.dxftype() == "POLYLINE" and layer in CONTOUR_LAYERS:
            report["contours"] += 1
            points = [v.dxf.location for v in e.vertices]
            level = None
            if e.dxf.hasattr("elevation"):
                z = e.dxf.elevation.z
                if points and all(p.z == z for p in points):
                    report["elevated"] += 1
                    level = z
            contours.append((level, [(p.x, p.y) for p in points]))
        elif e.dxftype() == "TEXT" and layer == "ISON":
            report["labels"] += 1
            rotation = e.dxf.get("rotation", 0)
            report["upside_down"] += not (-90 < rotation <= 90)
            labels.append((float(e.dxf.text), label_outline(e)))
    levels = [float(v) for v in argv[2:]]
    if not levels:
        levels = sorted({level for level, _ in contours if level is not None})
    report["off_level"] = sum(1 for level, _ in contours
                              if level is not None and not any(near(level, v) for v in levels))
    for value, outline in labels:
        for level, points in contours:
            if level is not None and not near(level, value):
                continue
            report["in_boxes"] += sum(1 for p in points if inside(outline, *p))
            report["across_boxes"] += sum(1 for a, b in zip(points, points[1:]) if crosses(outline, a, b))
    from ezdxf.lldxf.validator import is_binary_dxf_file
    if is_binary_dxf_file(path):
        print(json.dumps(report))
        return 0 if report["ok"] else 1
    try:
        lines = ogr_lines(path)
        report["ogr_lines"] = sum(1 for layer, _ in lines if layer in CONTOUR_LAYERS)
        report["ogr_lines_z"], report["ogr_off_level"] = tally(lines, levels)
        with tempfile.TemporaryDirectory() as scratch:
            gpkg = os.path.join(scratch, "drawing.gpkg")
            out = subprocess.run(["ogr2ogr", "-f", "GPKG", gpkg, path], capture_output=True, text=True)
            if out.returncode != 0:
                raise RuntimeError("ogr2ogr: " + out.stderr.strip())
            report["gpkg_lines_z"], report["gpkg_off_level"] = tally(ogr_lines(gpkg), levels)
    except Exception as e:
        report["ok"] = False
        report["error"] = "%s: %s" % (type(e).__name__, e)
    print(json.dumps(report))
    return 0 if report["ok"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
