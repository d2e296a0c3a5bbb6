#!/usr/bin/python3
"""Reads a dBASE table with dbfread and prints what a dBASE reader sees.

Output lines:
  fields NAME:TYPE:LENGTH:DECIMALS ...
  count N            (the header's record count)
  record V1|V2|...   (one per record read; repr of each value)
Any error of the reader is printed to stderr and ends with status 1.
"""
import sys

from dbfread import DBF


def main(path):
    table = DBF(path, encoding="cp866", char_decode_errors="strict", load=True)
    print("fields " + " ".join(
        f"{f.name}:{f.type}:{f.length}:{f.decimal_count}" for f in table.fields))
    print(f"count {table.header.numrecords}")
    for record in table.records:
        print("record " + "|".join(repr(v) for v in record.values()))
    if len(table.records) != table.header.numrecords:
        raise ValueError("record count differs from the header")
    if table.deleted:
        raise ValueError("deleted records")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as e:  # the test fails with the reader's own words
        print(f"{type(e).__name__}: {e}", file=sys.stderr)
        sys.exit(1)
