#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints, as JSON, whether it starts with a UTF-8
byte-order mark and its records as an array of arrays."""
import csv
import io
import json
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
bom = data.startswith(b"\xef\xbb\xbf")
text = data.decode("utf-8-sig")
records = list(csv.reader(io.StringIO(text, newline=""), strict=True))
json.dump({"bom": bom, "rows": records}, sys.stdout, ensure_ascii=False)
