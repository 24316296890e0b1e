"""What the binding's tests share: the engine under test and the fixtures.

The tests load the library named by KESVO_LIBRARY (the test suite points it
at the library it built) or, without it, the one the binding finds itself.
"""
import json
import os

import kesvo

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")


def fixture(name):
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        return json.load(f)


_engine = None


def engine():
    """The engine of the tests (one per process, as the library is)."""
    global _engine
    if _engine is None:
        _engine = kesvo.Engine()
    return _engine


def open_handles(engine, handles):
    """The handles among `handles` under which a driver is still open."""
    still = []
    for handle in handles:
        try:
            engine.call({"op": "view", "handle": handle})
        except kesvo.EngineError as error:
            if error.message != "handle: no open driver %d" % handle:
                raise
        else:
            still.append(handle)
    return still
