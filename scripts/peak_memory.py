#!/usr/bin/env python3
"""Peak memory of installing a large rule pack, per byte of its text.

Generates a rule pack of about SIZE bytes (fixed seed: the same pack on every
run) whose templates hold expressions over nested objects, arrays, texts and
numbers of every kind, installs it through the kesvo tool and reports the
tool's peak resident memory against the request's size, with the peak of an
empty run for reference. The tool holds the request line too, so the figure
covers everything a host's call costs. Exits with status 1 when the peak is
more than LIMIT times the text size.

  scripts/peak_memory.py KESVO [SIZE] [--limit LIMIT]
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

WORDS = ["switch", "bright_value", "temp_current", "colour_data", "mode", "power", "Kitchen", "Living room",
         "countdown", "k\u00fcche", "\u00e9t\u00e9"]


def leaf(rnd):
    r = rnd.random()
    if r < 0.3:
        return rnd.choice(WORDS) + str(rnd.randint(0, 999))
    if r < 0.55:
        return rnd.randint(-100000, 100000)
    if r < 0.75:
        return round(rnd.uniform(-1000, 1000), 3)
    if r < 0.85:
        return rnd.random() < 0.5
    return None


def node(rnd, depth):
    if depth > 3 or rnd.random() < 0.35:
        return leaf(rnd)
    if rnd.random() < 0.5:
        return [node(rnd, depth + 1) for _ in range(rnd.randint(1, 6))]
    return {rnd.choice(WORDS) + "_" + str(i): node(rnd, depth + 1) for i in range(rnd.randint(1, 6))}


def request(size):
    rnd = random.Random(7)
    templates = {}
    total = 0
    while total < size:
        t = {"op": "if", "args": [{"op": "get", "path": "status." + rnd.choice(WORDS)}, node(rnd, 0), node(rnd, 0)]}
        templates["t%d" % len(templates)] = t
        total += len(json.dumps(t, separators=(",", ":"), ensure_ascii=False).encode()) + 10
    pack = {"version": 1, "platforms": {}, "entities": {}, "unused": {"role": "dp", "variants": []},
            "templates": templates, "functions": {}, "quirks": {}, "units": {}, "host_units": {}, "maps": {},
            "features": {}, "constants": {}, "cover_defaults": {}, "cover_switches": {}, "motion_property": {},
            "strategies": []}
    req = {"op": "install_rules", "rules_id": "big", "rules": pack}
    return json.dumps(req, separators=(",", ":"), ensure_ascii=False).encode() + b"\n"


def peak_kb(kesvo, path):
    """Runs the tool on one file; its reply and its peak RSS in KiB.

    The tool runs under a small probe process: a child's peak counts the
    memory of the process it was started from, which for this script holds
    the whole generated pack. The probe's own few MB are the floor of the
    figure (the empty run shows it)."""
    probe = ("import os,sys\n"
             "src=os.open(sys.argv[2],os.O_RDONLY)\n"
             "r,w=os.pipe()\n"
             "pid=os.posix_spawn(sys.argv[1],[sys.argv[1],'-q'],os.environ,"
             "file_actions=[(os.POSIX_SPAWN_DUP2,src,0),(os.POSIX_SPAWN_DUP2,w,1)])\n"
             "os.close(w)\n"
             "out=b''\n"
             "while True:\n"
             "  b=os.read(r,65536)\n"
             "  if not b: break\n"
             "  out+=b\n"
             "_,status,usage=os.wait4(pid,0)\n"
             "print(out[:200].decode(errors='replace').strip())\n"
             "print(status, usage.ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", probe, kesvo, path], stdout=subprocess.PIPE, check=True)
    reply, last = out.stdout.decode().strip().rsplit("\n", 1)
    status, kb = last.split()
    if int(status) != 0:
        raise SystemExit("the tool failed with status " + status)
    return reply.strip(), int(kb)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kesvo")
    ap.add_argument("size", nargs="?", type=int, default=24_000_000)
    ap.add_argument("--limit", type=float, default=8.0)
    args = ap.parse_args()
    text = request(args.size)
    with tempfile.TemporaryDirectory() as tmp:
        big = os.path.join(tmp, "install.jsonl")
        empty = os.path.join(tmp, "empty.jsonl")
        with open(big, "wb") as f:
            f.write(text)
        with open(empty, "wb") as f:
            f.write(b'{"op":"device_info","device":{}}\n')
        _, base_kb = peak_kb(args.kesvo, empty)
        reply, kb = peak_kb(args.kesvo, big)
    if reply != '{"ok":true,"value":true}':
        print("install failed: " + reply)
        return 1
    ratio = kb * 1024 / len(text)
    print("request %.1f MB, peak %.1f MB (an empty run: %.1f MB): %.2f x the text (limit %.1f x)"
          % (len(text) / 1e6, kb * 1024 / 1e6, base_kb * 1024 / 1e6, ratio, args.limit))
    return 0 if ratio <= args.limit else 1


if __name__ == "__main__":
    sys.exit(main())
