"""The engine: requests in, replies out."""
import ctypes
import json

from . import library
from .errors import EngineError


def encode(request):
    """The compact JSON text of a request given as a value (a dict, usually)."""
    # allow_nan=False: NaN and infinities are not JSON; refused here with a
    # ValueError rather than sent as texts the engine cannot parse.
    return json.dumps(request, ensure_ascii=False, allow_nan=False, separators=(",", ":"))


class Engine:
    """The Kesvo engine loaded from its shared library (see kesvo.library for
    where it is looked for). `path` is where it was loaded from."""

    def __init__(self, path=None):
        lib, self.path = library.load(path)
        self._lib = lib
        self._eval = lib.kesvo_engine_eval
        self._free = lib.kesvo_engine_free

    def __repr__(self):
        return "kesvo.Engine(%r)" % (self.path,)

    def eval(self, request):
        """Runs one request text (str, or UTF-8 bytes) and returns the reply
        text exactly as the engine wrote it."""
        if isinstance(request, str):
            data = request.encode("utf-8")
        elif isinstance(request, (bytes, bytearray, memoryview)):
            data = bytes(request)
        else:
            raise TypeError("a request text is a str or bytes, not %s" % type(request).__name__)
        # The engine reads a request up to its first NUL: refuse what it would
        # silently cut short.
        if b"\0" in data:
            raise ValueError("a request cannot hold a NUL character")
        reply = self._eval(data)
        if not reply:
            raise MemoryError("the engine returned no reply")
        try:
            text = ctypes.string_at(reply)
        finally:
            self._free(reply)
        return text.decode("utf-8")

    def call(self, request):
        """Runs one request, a value (a dict) or a JSON text, and returns the
        reply's value; raises EngineError for an error reply."""
        text = request if isinstance(request, (str, bytes, bytearray, memoryview)) else encode(request)
        reply = json.loads(self.eval(text))
        if reply.get("ok") is True:
            return reply.get("value")
        raise EngineError.from_reply(reply.get("error"))

    def install_rules(self, rules_id, rules):
        """Validates the rule pack `rules` (a dict) and installs it under
        `rules_id`; a pack installed under that id before is replaced."""
        return self.call({"op": "install_rules", "rules_id": rules_id, "rules": rules})

    def remove_rules(self, rules_id):
        """Removes the pack installed under `rules_id`: True if there was one.
        Drivers opened with it keep it."""
        return self.call({"op": "remove_rules", "rules_id": rules_id})

    def open(self, device, rules_id=None, rules=None, options=None):
        """Opens a live driver for `device` (see Driver.open)."""
        from .driver import Driver
        return Driver.open(self, device, rules_id=rules_id, rules=rules, options=options)
