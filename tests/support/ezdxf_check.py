#!/usr/bin/python3
"""Loads a DXF file with ezdxf, as a CAD program would, and audits it.

Usage: ezdxf_check.py [--texts] FILE

Prints one JSON object: {"ok", "binary", "dxfversion", "entities",
"types": {type: count}, "layers": {layer: count}, "errors": [...],
"fixes": [...]} for the entities of the model space.  Exits 1 when the file
cannot be read or the auditor finds errors, 2 on wrong usage.

With --texts, one line "TEXT<tab>layer<tab>text" for every TEXT entity of
the model space comes first, decoded as ezdxf decodes the file by itself,
and the report of an ASCII drawing also holds "recover_fixes": how many
fixes the recovering reader (ezdxf.recover, which reads no binary DXF) made
to load the file.
"""
import json
import sys


def main(argv):
    texts = len(argv) == 3 and argv[1] == "--texts"
    if len(argv) != 2 and not texts:
        print("usage: ezdxf_check.py [--texts] FILE", file=sys.stderr)
        return 2
    import ezdxf
    from ezdxf.lldxf.validator import is_binary_dxf_file

    path = argv[-1]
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
    if texts:
        print_texts(doc, path, report)
    print(json.dumps(report))
    return 0 if report["ok"] else 1


def print_texts(doc, path, report):
    from ezdxf import recover

    for entity in doc.modelspace().query("TEXT"):
        text = entity.dxf.text.replace("\t", " ").replace("\n", " ")
        print("TEXT\t%s\t%s" % (entity.dxf.layer, text))
    if report["binary"]:
        return  # the recovering reader reads ASCII drawings only
    try:
        _, recovered = recover.readfile(path)
        report["recover_fixes"] = len(recovered.fixes)
    except Exception as e:
        report["errors"].append("recover: %s: %s" % (type(e).__name__, e))
        report["recover_fixes"] = -1
        report["ok"] = False


if __name__ == "__main__":
    sys.exit(main(sys.argv))
