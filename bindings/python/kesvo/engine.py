"""The engine: requests in, replies out."""
import ctypes
import json
from typing import TYPE_CHECKING, Any, Dict, Optional, Union

from . import library
from .errors import EngineError

if TYPE_CHECKING:
    import os

    from .driver import Driver

# A request or rule pack as Python values (what json.loads gives), and a
# request as text.
Json = Any
RequestText = Union[str, bytes, bytearray, memoryview]


def encode(request: Json) -> str:
    """The compact JSON text of a request given as a value (a dict, usually)."""
    # allow_nan=False: NaN and infinities are not JSON; refused here with a
    # ValueError rather than sent as texts the engine cannot parse.
    return json.dumps(request, ensure_ascii=False, allow_nan=False, separators=(",", ":"))


class Engine:
    """The Kesvo engine loaded from its shared library (see kesvo.library for
    where it is looked for). `path` is where it was loaded from."""

    def __init__(self, path: Union[str, "os.PathLike[str]", None] = None) -> None:
        lib, self.path = library.load(path)
        self._lib = lib
        self._eval = lib.kesvo_engine_eval
        self._free = lib.kesvo_engine_free

    def __repr__(self) -> str:
        return "kesvo.Engine(%r)" % (self.path,)

    def eval(self, request: RequestText) -> str:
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

    def call(self, request: Union[RequestText, Dict[str, Json]]) -> Json:
        """Runs one request, a value (a dict) or a JSON text, and returns the
        reply's value; raises EngineError for an error reply."""
        text = request if isinstance(request, (str, bytes, bytearray, memoryview)) else encode(request)
        reply = json.loads(self.eval(text))
        if reply.get("ok") is True:
            return reply.get("value")
        raise EngineError.from_reply(reply.get("error"))

    def install_rules(self, rules_id: str, rules: Dict[str, Json]) -> bool:
        """Validates the rule pack `rules` (a dict) and installs it under
        `rules_id`: True. Installing the same pack under the same id again
        changes nothing; a different pack under an id that is taken is
        refused (EngineError "rule id already registered with different
        content"): remove_rules first to replace it."""
        return self.call({"op": "install_rules", "rules_id": rules_id, "rules": rules})

    def remove_rules(self, rules_id: str) -> bool:
        """Removes the pack installed under `rules_id`: True if there was one.
        Drivers opened with it keep it."""
        return self.call({"op": "remove_rules", "rules_id": rules_id})

    def open(self, device: Dict[str, Json], rules_id: Optional[str] = None,
             rules: Optional[Dict[str, Json]] = None, options: Optional[Dict[str, Json]] = None) -> "Driver":
        """Opens a live driver for `device` (see Driver.open)."""
        from .driver import Driver
        return Driver.open(self, device, rules_id=rules_id, rules=rules, options=options)
