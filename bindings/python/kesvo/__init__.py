"""Kesvo engine for Python hosts, with the standard library only (ctypes, json).

    import kesvo

    engine = kesvo.Engine()            # finds libkesvo_engine (see kesvo.library)
    engine.call({"op": "merge", "mappings": [{"a": 1}, {"b": 2}]})
    # -> {'a': 1, 'b': 2}

    engine.install_rules("home", rules)
    with engine.open(device, rules_id="home", options={"dpmap": {...}}) as light:
        light.drive(1.0, {"type": "connected"})
        light.drive(2.0, {"type": "command", "prop": "power", "value": True})
    # the driver is closed here, also when the block raised

A reply {"ok": false, "error": ...} raises EngineError. A report whose DPs
the driver makes nothing of (keyed the wrong way, or naming DPs the device
does not have) is logged as a warning of the logger "kesvo", once per DP. Every Engine loaded
from the same library file is the same engine: the installed rule packs and
open drivers belong to the process. All calls may come from several threads
at once; the library runs without the interpreter lock.
"""
from .errors import EngineError
from .engine import Engine
from .driver import Driver
from .library import ENV_VAR, find_library

__version__ = "0.1.0"

__all__ = ["Engine", "EngineError", "Driver", "ENV_VAR", "find_library", "__version__"]
