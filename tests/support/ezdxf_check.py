#!/usr/bin/python3
"""Loads a DXF file with ezdxf, as a CAD program would, and audits it.

Usage: ezdxf_check.py FILE

Prints one JSON object: {"ok", "binary", "dxfversion", "entities",
"types": {type: count}, "layers": {layer: count}, "errors": [...],
"fixes": [...]} for the entities of the model space.  Exits 1 when the file
cannot be read or the auditor finds errors, 2 on wrong usage.
"""
import json
import sys


def main(argv):
    if len(argv) != 2:
        print("usage: ezdxf_check.py FILE", file=sys.stderr)
        return 2
    import ezdxf
    from ezdxf.lldxf.validator import is_binary_dxf_file

    path = argv[1]
    report = {"ok": False, "binary": False, "dxfversion": "", "entities": 0,
              "types": {}, "layers": {}, "errors": [], "fixes": []}
    try:
        report["binary"] = bool(is_binary_dxf_file(path))
        doc = ezdxf.readfile(path)
        auditor = doc.audit()
    except Exception as e:  # every refusal is a failed check
        report["errors"].append("%s: %s" % (type(e).__name__, e))
        print(json.dumps(report))
        return 1
    report["dxfversion"] = doc.dxfversion
    for entity in doc.modelspace():
        t = entity.dxftype()
        layer = entity.dxf.get("layer", "0")
        report["types"][t] = report["types"].get(t, 0) + 1
        report["layers"][layer] = report["layers"].get(layer, 0) + 1
        report["entities"] += 1
    report["errors"] = [str(e.message) for e in auditor.errors]
    report["fixes"] = [str(f.message) for f in auditor.fixes]
    report["ok"] = not auditor.has_errors
    print(json.dumps(report))
    return 0 if report["ok"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
