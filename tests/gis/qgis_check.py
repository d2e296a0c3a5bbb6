#!/usr/bin/python3
"""The GIS outputs of vrkexport as QGIS opens them, headless.

Usage: qgis_check.py VRKEXPORT SAMPLE_DIR

Exports the Walker Lake samples (the point map, the block map, the block
profile) with --format gpkg, geojson and shp, and the two maps with
--format gtiff, into a fresh directory; then loads every layer in QGIS
(its Python API, QT_QPA_PLATFORM=offscreen) and checks that each is valid,
holds the features vrkexport reported, with geometries QGIS finds valid
and attributes of the right kinds, and that each GeoTIFF opens as a raster
of one band per quantity with statistics QGIS computes.  gdal_contour on
the GeoTIFF of the point map gives contours too.  Exits 77 when QGIS
cannot be loaded, 1 on any failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
# No statistics files beside the rasters of a directory about to go.
os.environ["GDAL_PAM_ENABLED"] = "NO"

try:
    from qgis.core import QgsApplication, QgsRasterLayer, QgsVectorLayer, QgsRasterBandStats
except ImportError as e:
    print("QGIS cannot be loaded: %s" % e)
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def export(vrkexport, work, args):
    out = subprocess.run([vrkexport] + args, cwd=work, capture_output=True, text=True)
    check(out.returncode == 0, "vrkexport %s: %s" % (" ".join(args), out.stderr))
    counts = {}
    for line in out.stderr.splitlines():
        m = re.search(r"-> (\S+) \(([^)]*)\)", line)
        if m:
            name = os.path.basename(m.group(1))
            counts[name] = dict((k, v) for k, v in (p.rsplit(" ", 1) for p in m.group(2).split(", ")))
    return counts


FIELDS = {
    "contours": {"level": "double", "main": "int", "closed": "int"},
    "bands": {"lower": "double", "upper": "double"},
    "labels": {"text": "str", "angle": "double", "level": "double"},
    "cells": {"col": "int", "row": "int", "value": "double", "variance": "double", "class": "int"},
    "classes": {"class": "int"},
    "stations": {"col": "int", "position": "double", "value": "double"},
    "profile": {"first_col": "int", "last_col": "int"},
    "data_points": {"label": "str"},
}


def check_layer(uri, layer, expected, where):
    v = QgsVectorLayer(uri, layer, "ogr")
    check(v.isValid(), "%s: QGIS finds the layer %s not valid" % (where, layer))
    if not v.isValid():
        return
    n = v.featureCount()
    check(n == int(expected), "%s %s: %d features, vrkexport said %s" % (where, layer, n, expected))
    names = [f.name() for f in v.fields()]
    for field, kind in FIELDS.get(layer, {}).items():
        # A shapefile cuts names to 10 characters.
        check(field[:10] in names, "%s %s: no field %s (%s)" % (where, layer, field, names))
    invalid = 0
    for f in v.getFeatures():
        g = f.geometry()
        if g.isNull() or not g.isGeosValid():
            invalid += 1
        for field, kind in FIELDS.get(layer, {}).items():
            if field not in names:
                continue
            value = f[field]
            if value is None or (hasattr(value, "isNull") and value.isNull()):
                continue
            if kind == "int":
                check(float(value) == int(value), "%s %s: %s = %r is no whole number" % (where, layer, field, value))
            elif kind == "double":
                check(isinstance(value, (int, float)), "%s %s: %s = %r" % (where, layer, field, value))
    check(invalid == 0, "%s %s: %d features whose geometry QGIS finds not valid" % (where, layer, invalid))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    vrkexport, samples = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    work = tempfile.mkdtemp(prefix="vrkqgis")
    try:
        for name in os.listdir(samples):
            shutil.copy(os.path.join(samples, name), work)
        results = ["WALKER.KRP", "WALKERB.KRG", "WALKERP.KRG"]
        gpkg = export(vrkexport, work, ["--format", "gpkg", "--srs", "EPSG:26911"] + results)
        os.mkdir(os.path.join(work, "json"))
        os.mkdir(os.path.join(work, "shp"))
        json = export(vrkexport, work, ["--format", "geojson", "--outdir", "json"] + results)
        shp = export(vrkexport, work, ["--format", "shp", "--outdir", "shp"] + results)
        tif = export(vrkexport, work, ["--format", "gtiff", "WALKER.KRP", "WALKERB.KRG"])
        check(len(gpkg) == 3 and len(json) == 3 and len(shp) == 3 and len(tif) == 2,
              "reports: %r %r %r %r" % (gpkg, json, shp, tif))

        # Qt's temporary files and its runtime directory go with the rest.
        for var, sub in (("TMPDIR", "qt-tmp"), ("XDG_RUNTIME_DIR", "qt-run")):
            os.mkdir(os.path.join(work, sub), 0o700)
            os.environ[var] = os.path.join(work, sub)
        app = QgsApplication([], False)
        app.initQgis()
        for name, layers in gpkg.items():
            path = os.path.join(work, name)
            for layer, n in layers.items():
                check_layer("%s|layername=%s" % (path, layer), layer, n, name)
                v = QgsVectorLayer("%s|layername=%s" % (path, layer), layer, "ogr")
                check(v.crs().authid() == "EPSG:26911", "%s %s: CRS %s" % (name, layer, v.crs().authid()))
        for reports, folder, ext in ((json, "json", "geojson"), (shp, "shp", "shp")):
            for name, layers in reports.items():
                for layer, n in layers.items():
                    check_layer(os.path.join(work, folder, name, layer + "." + ext), layer, n, name)
        for name, report in tif.items():
            r = QgsRasterLayer(os.path.join(work, name), name)
            check(r.isValid(), "%s: QGIS cannot open the raster" % name)
            check(r.bandCount() == int(report["bands"]),
                  "%s: %d bands, vrkexport said %s" % (name, r.bandCount(), report["bands"]))
            stats = r.dataProvider().bandStatistics(1, QgsRasterBandStats.All)
            check(stats.elementCount > 0 and stats.minimumValue <= stats.maximumValue,
                  "%s: no statistics of band 1" % name)
            check(stats.minimumValue > -1e30, "%s: the nodata value counted as a value" % name)
        # (exitQgis is left out: QGIS 3.22 ends in a crash of its own there.)

        lines = os.path.join(work, "gdal_contour.gpkg")
        out = subprocess.run(["gdal_contour", "-q", "-f", "GPKG", "-i", "50", os.path.join(work, "WALKER.tif"), lines],
                             capture_output=True, text=True)
        check(out.returncode == 0, "gdal_contour on WALKER.tif: %s" % out.stderr)
        info = subprocess.run(["ogrinfo", "-so", "-al", lines], capture_output=True, text=True).stdout
        m = re.search(r"Feature Count: (\d+)", info)
        check(m is not None and int(m.group(1)) > 10, "gdal_contour made no contours of WALKER.tif: %s" % info)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("QGIS: every layer and raster loaded with its features")
    return 1 if failures else 0


if __name__ == "__main__":
    status = main(sys.argv)
    sys.stdout.flush()
    # QGIS's objects outlive the interpreter's teardown, which then crashes
    # in their destructors: the status is given before it.
    os._exit(status)
