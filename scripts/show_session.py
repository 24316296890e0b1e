#!/usr/bin/env python3
"""Runs a session of engine requests through the kesvo tool and shows it.

    python3 scripts/show_session.py KESVO SESSION EXPECTED [--file NAME]... [--quiet]

SESSION holds one JSON request per line; the tool answers each with one
reply line. Lines starting with // explain the request that follows them and
are shown as its title; a comment starting with "// error expected:" marks
the next request as one that fails on purpose, and says why. Every reply is
compared with the line of EXPECTED at the same position, exactly as text.

A value of a request equal to the JSON document of a file named with --file
(a rule pack, a device) is shown as <that file's name> instead of in full.

Prints each step readably (--quiet: only what is wrong) and ends with one
line saying whether every reply matched. Exit status 0 when every reply
matched and failed exactly where the session says it should, 1 otherwise,
2 when the files cannot be read.
"""
import argparse
import json
import os
import subprocess
import sys
import textwrap

ERROR_MARK = "error expected:"
WIDTH = 120


class Raw(str):
    """A text shown as it is, not as a JSON string."""


def pretty(value, indent=0, width=WIDTH, column=None):
    """JSON text with nested containers on one line when they fit; `indent`
    is the indentation of the value's closing bracket, `column` where the
    value starts (default: `indent`)."""
    compact = _compact(value)
    start = indent if column is None else column
    if start + len(compact) <= width or not isinstance(value, (dict, list)) or not value:
        return compact
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + pretty(v, indent + 2, width, indent + 2 + len(key)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + pretty(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def _compact(value):
    if isinstance(value, Raw):
        return str(value)
    if isinstance(value, dict):
        return "{" + ", ".join(json.dumps(k, ensure_ascii=False) + ": " + _compact(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ", ".join(_compact(v) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def _canonical(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def abbreviate(value, files, used):
    """`value` with every part equal to one of `files` (canonical text ->
    name) replaced by <name>; the texts replaced are added to `used`."""
    if isinstance(value, (dict, list)):
        text = _canonical(value)
        name = files.get(text)
        if name is not None:
            used.add(text)
            return Raw("<" + name + ">")
        if isinstance(value, dict):
            return {k: abbreviate(v, files, used) for k, v in value.items()}
        return [abbreviate(v, files, used) for v in value]
    return value


def read_session(path):
    """[(line number, request text, [text before], [comment lines])] of the
    request lines, found as the kesvo tool finds them (it skips blank lines
    and // comments). A comment right above a request is the request's own;
    a comment block followed by a blank line is text before it."""
    steps, before, comments = [], [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.rstrip("\r\n")
            stripped = text.strip(" \t\r")
            if not stripped:
                if comments:
                    before.append(" ".join(comments))
                comments = []
                continue
            if stripped.startswith("//"):
                comments.append(stripped[2:].strip())
                continue
            steps.append((number, text, before, comments))
            before, comments = [], []
    return steps


class Style:
    def __init__(self, enabled):
        self.enabled = enabled

    def __call__(self, code, text):
        return "\x1b[%sm%s\x1b[0m" % (code, text) if self.enabled else text


def main():
    parser = argparse.ArgumentParser(description="Run a session through the kesvo tool and show it.")
    parser.add_argument("kesvo")
    parser.add_argument("session")
    parser.add_argument("expected")
    parser.add_argument("--file", action="append", default=[], help="show values equal to this JSON file by name")
    parser.add_argument("--quiet", action="store_true", help="print only what is wrong and the last line")
    args = parser.parse_args()
    style = Style(sys.stdout.isatty() and os.environ.get("TERM", "dumb") != "dumb" and "NO_COLOR" not in os.environ)

    try:
        steps = read_session(args.session)
        with open(args.expected, encoding="utf-8") as f:
            expected = [line.rstrip("\r\n") for line in f if line.strip()]
        files = {}
        for name in args.file:
            with open(name, encoding="utf-8") as f:
                files[_canonical(json.load(f))] = os.path.relpath(name)
    except (OSError, ValueError) as error:
        print("show_session: %s" % error, file=sys.stderr)
        return 2

    # -q: the errors are marked below, next to their requests.
    run = subprocess.run([args.kesvo, "-q", args.session], stdout=subprocess.PIPE, universal_newlines=True,
                         encoding="utf-8")
    replies = run.stdout.splitlines()
    if run.returncode != 0:
        print("show_session: %s exited with status %d" % (args.kesvo, run.returncode), file=sys.stderr)
        return 1

    expected_name = os.path.relpath(args.expected)
    problems = errors = 0
    mismatched = []
    used = set()
    for index, (number, request_text, before, comments) in enumerate(steps):
        reply = replies[index] if index < len(replies) else None
        want = expected[index] if index < len(expected) else None
        purpose = None
        notes = []
        for comment in comments:
            if comment.startswith(ERROR_MARK):
                purpose = comment[len(ERROR_MARK):].strip()
            else:
                notes.append(comment)

        verdicts = []
        is_error = reply is not None and reply.startswith('{"ok":false')
        errors += is_error
        try:
            request = abbreviate(json.loads(request_text), files, used)
        except ValueError:
            request = None
        if reply is None:
            verdicts.append(style("31", "no reply"))
        elif reply != want:
            mismatched.append(index + 1)
            verdicts.append(style("31", "differs from %s line %d, which is:" % (expected_name, index + 1)))
        if is_error and purpose is None:
            verdicts.append(style("31", "an error the session does not expect"))
        if not is_error and purpose is not None and reply is not None:
            verdicts.append(style("31", "expected to fail (%s), but it did not" % purpose))
        wrong = bool(verdicts)
        problems += wrong
        if args.quiet and not wrong:
            continue

        if not args.quiet:
            for paragraph in before:
                print(textwrap.fill(paragraph, WIDTH))
                print()
        if notes:
            title = " ".join(notes)
        elif purpose:
            title = "Error on purpose: " + purpose
        else:
            title = ""
        print(style("1", textwrap.fill("%d. %s" % (index + 1, title), WIDTH, subsequent_indent="   ")) +
              style("2", "  [%s:%d]" % (os.path.relpath(args.session), number)))
        shown = request_text if request is None else pretty(request, 4)
        print("  > " + shown)
        if reply is not None:
            try:
                shown = pretty(json.loads(reply), 4)
            except ValueError:
                shown = reply
            print("  < " + shown)
        if not wrong:
            if purpose is not None:
                print("    " + style("33", "an error on purpose") + style("32", ", as expected"))
            else:
                print("    " + style("32", "as expected"))
        for verdict in verdicts:
            print("    " + verdict)
            if verdict.endswith("which is:"):
                print("    " + (want if want is not None else "(nothing: the file has fewer replies)"))
        print()

    for text, name in files.items():
        if text not in used:
            problems += 1
            print(style("31", "%s: no request holds it (the session's copy differs from the file)" % name))
    extra = len(replies) - len(steps)
    if extra > 0 or len(expected) != len(steps):
        problems += 1
        print(style("31", "%d requests, %d replies, %d expected replies" % (len(steps), len(replies), len(expected))))
    if problems == 0:
        print(style("32", "All %d replies matched %s (%d of them errors, all on purpose)." % (
            len(steps), expected_name, errors)))
        return 0
    if mismatched:
        print(style("31", "%d of %d replies did not match %s (steps %s)." % (
            len(mismatched), len(steps), expected_name, ", ".join(map(str, mismatched)))))
    else:
        print(style("31", "All %d replies matched %s, but %d step(s) failed otherwise (see above)." % (
            len(steps), expected_name, problems)))
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:  # the reader went away (| head)
        sys.stderr.close()
        sys.exit(1)
