#!/usr/bin/python3
"""What two real readers make of a drawing, one tab-separated line a fact.

Usage: dxf_readers_view.py FILE PNG

ezdxf (as a CAD program loads the file):
  HEADER  binary(0/1)  $DWGCODEPAGE (or "-")
  LAYER   name  colour  on(0/1)  frozen(0/1)
  INSERT  layer  block  x  y
  LINE    layer  x1  y1  x2  y2
  TEXT    layer  linetype  height  x  y  text
  DRAWN   layer  count      lines, circles and texts ezdxf's drawing
                            add-on draws (a block's on the layer of its
                            INSERT), every layer switched on first (as the
                            readers that ignore "off" show a drawing); the
                            render is saved to PNG
GDAL/OGR (ogr2ogr to GeoJSON, the blocks kept as points; ASCII only):
  OGR     OPENED
  OGRPOINT    layer  block  x  y
  OGRLINE     layer  x1  y1  x2  y2   (the lines of two points)
Numbers are Python's shortest text of the double read.  Exits 1 when a
reader refuses the file.
"""
import json
import os
import subprocess
import sys
import tempfile


def out(*fields):
    print("\t".join(str(f) for f in fields))


def ezdxf_view(path, png):
    import ezdxf
    from ezdxf.lldxf.validator import is_binary_dxf_file

    doc = ezdxf.readfile(path)
    binary = bool(is_binary_dxf_file(path))
    out("HEADER", int(binary), doc.header.get("$DWGCODEPAGE", "-"))
    for layer in doc.layers:
        out("LAYER", layer.dxf.name, layer.dxf.color, int(layer.is_on()), int(layer.is_frozen()))
    msp = doc.modelspace()
    for e in msp:
        t = e.dxftype()
        if t == "INSERT":
            out("INSERT", e.dxf.layer, e.dxf.name, e.dxf.insert.x, e.dxf.insert.y)
        elif t == "LINE":
            out("LINE", e.dxf.layer, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)
        elif t == "TEXT":
            text = e.dxf.text.replace("\t", " ")
            out("TEXT", e.dxf.layer, e.dxf.get("linetype", "BYLAYER"), e.dxf.height,
                e.dxf.insert.x, e.dxf.insert.y, text)
    render(doc, png)
    return binary


def render(doc, png):
    import logging

    import matplotlib

    matplotlib.use("Agg")
    # The text style's font file "russ" is a CAD font matplotlib lacks; it
    # draws the texts in its own.
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

    for layer in doc.layers:
        layer.on()
    drawn = {}

    # What reaches the drawing: the lines, circles and texts, those of a
    # block counted on the layer they take from its INSERT (an INSERT is
    # handed on to draw its block whatever its layer; what the block holds
    # is then drawn or left out by the layer it takes).
    class Recording(Frontend):
        def draw_entity(self, entity, properties):
            if entity.dxftype() != "INSERT":
                drawn[properties.layer] = drawn.get(properties.layer, 0) + 1
            super().draw_entity(entity, properties)

    fig = plt.figure()
    ax = fig.add_axes([0, 0, 1, 1])
    Recording(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
    fig.savefig(png, dpi=100)
    plt.close(fig)
    for layer, count in sorted(drawn.items()):
        out("DRAWN", layer, count)


def ogr_view(path):
    with tempfile.TemporaryDirectory() as scratch:
        target = os.path.join(scratch, "drawing.geojson")
        run = subprocess.run(["ogr2ogr", "--config", "DXF_INLINE_BLOCKS", "FALSE", "-f", "GeoJSON",
                              target, path, "entities"], capture_output=True, text=True)
        if run.returncode != 0:
            print("ogr2ogr: " + run.stderr.strip(), file=sys.stderr)
            return False
        with open(target, encoding="utf-8") as f:
            data = json.load(f)
    out("OGR", "OPENED")
    for feature in data["features"]:
        p, g = feature["properties"], feature["geometry"]
        if g is None:
            continue
        if g["type"] == "Point" and p.get("BlockName"):
            c = g["coordinates"]
            out("OGRPOINT", p["Layer"], p["BlockName"], float(c[0]), float(c[1]))
        elif g["type"] == "LineString" and len(g["coordinates"]) == 2:
            a, b = g["coordinates"]
            out("OGRLINE", p["Layer"], float(a[0]), float(a[1]), float(b[0]), float(b[1]))
    return True


def main(argv):
    if len(argv) != 3:
        print("usage: dxf_readers_view.py FILE PNG", file=sys.stderr)
        return 2
    try:
        binary = ezdxf_view(argv[1], argv[2])
    except Exception as e:  # every refusal is a failed view
        print("ezdxf: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        return 1
    # OGR reads ASCII drawings only.
    return 0 if binary or ogr_view(argv[1]) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
