#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints its records as a JSON array of arrays."""
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    records = list(csv.reader(f, strict=True))
json.dump(records, sys.stdout, ensure_ascii=False)
