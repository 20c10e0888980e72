#!/usr/bin/env python3
"""Prints wall-time ratios from a hyperfine JSON export: ratios.py FILE NAME:REF [NAME:REF ...]."""
import json
import sys

results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
for pair in sys.argv[2:]:
    name, reference = pair.split(":", 1)
    ours, theirs = results[name]["mean"], results[reference]["mean"]
    print(f"{name} / {reference}: {ours:.3f} s / {theirs:.3f} s = {ours / theirs:.2f} x")
