#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses from the tables of tests/cases.

    tests/fuzz/make_corpus.py OUT_DIR [CASES_DIR]

OUT_DIR/eval      every request of the tables as the bytes the engine gets
                  ("request" written compactly, "request_text", "request_hex"):
                  seeds of kesvo_fuzz_eval.
OUT_DIR/requests  one two-byte input per template of kesvo_fuzz_requests
                  (its index, little-endian), which runs that template
                  unaltered. The templates are counted the way the harness
                  makes them: every request object, in the order of the
                  sorted table paths; an operation on a driver handle only
                  after an "open" in its table; then, for each rule-bound
                  request naming a pack installed earlier in its table, the
                  same request with the pack inline.

Standard library only. Seed files are named by their content's SHA-1, so
running it again adds nothing twice.
"""
import hashlib
import json
import pathlib
import sys

LIVE = {"drive", "view", "snapshot", "carry_handle", "close"}


def op_of(request):
    op = request.get("op")
    if isinstance(op, str):
        return op
    if isinstance(op, dict) and len(op) == 1 and list(op.values())[0] is None:
        return list(op.keys())[0]
    return ""


def cases(path):
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("//"):
            continue
        try:
            yield json.loads(line)
        except ValueError:
            continue


def write_seed(folder, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = pathlib.Path(sys.argv[1])
    root = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else pathlib.Path(__file__).resolve().parent.parent / "cases"
    files = sorted(root.rglob("*.jsonl"), key=lambda p: str(p))
    if not files:
        sys.stderr.write(f"no tables under {root}\n")
        return 1

    plain = 0
    inline = 0
    raw = 0
    for path in files:
        packs = set()
        opened = False
        for case in cases(path):
            if "request" in case:
                data = json.dumps(case["request"], ensure_ascii=False, separators=(",", ":")).encode("utf-8")
            elif isinstance(case.get("request_text"), str):
                data = case["request_text"].encode("utf-8", "surrogatepass")
            elif isinstance(case.get("request_hex"), str):
                data = bytes.fromhex(case["request_hex"])
            else:
                continue
            write_seed(out / "eval", data)
            raw += 1

            request = case.get("request")
            if not isinstance(request, dict):
                continue
            op = op_of(request)
            rules_id = request.get("rules_id")
            if op == "install_rules" and isinstance(rules_id, str):
                packs.add(rules_id)
            if op in LIVE and not opened:
                continue
            if op == "open":
                opened = True
            plain += 1
            registry = op in ("install_rules", "remove_rules")
            if not registry and "rules" not in request and isinstance(rules_id, str) and rules_id in packs:
                inline += 1

    for index in range(plain + inline):
        write_seed(out / "requests", bytes([index & 0xFF, (index >> 8) & 0xFF]))
    print(f"{raw} eval seeds, {plain + inline} request templates ({inline} with their pack inline) in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
