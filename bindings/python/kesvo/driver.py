"""Live drivers: a device's driver kept in the engine under a handle."""
import logging
import warnings
import weakref
from typing import TYPE_CHECKING, Any, Dict, Optional

from .errors import EngineError

if TYPE_CHECKING:
    from types import TracebackType
    from typing import Type

    from .engine import Engine

Json = Any

# Warnings about reports whose DPs the driver made nothing of go here.
logger = logging.getLogger("kesvo")


class _SilentReports:
    """Tells apart the DPs of a driver's reports that never produced an
    output: a report keyed by DP id to a driver opened without "dpmap",
    keyed by code when the driver expects ids, or naming DPs the device does
    not have, changes nothing and fails no request. Each such DP is reported
    once, as a warning of the logger "kesvo"."""

    def __init__(self) -> None:
        self.heard: set = set()
        self.warned: set = set()

    def step(self, handle: int, input: Json, outputs: Json) -> None:
        if not isinstance(input, dict) or input.get("type") != "message":
            return
        report = input.get("json")
        if not isinstance(report, dict):
            return
        dps = [key for key in report if key != "t"]
        said = any(isinstance(o, dict) and o.get("prop") != "available" and
                   o.get("type") in ("value", "absent", "event") for o in outputs or ())
        if said:
            self.heard.update(dps)
            return
        silent = [key for key in dps if key not in self.heard and key not in self.warned]
        if silent:
            self.warned.update(silent)
            logger.warning("kesvo driver %d: the reported DPs %s produced no output; check the driver's "
                           "dpmap, how reports are keyed and the DPs of the device (view()'s dps against "
                           "the descriptor)", handle, ", ".join(silent))


def _close_forgotten(engine: "Engine", handle: int) -> None:
    # Run when a Driver that was never closed is collected, or at exit: the
    # handle is closed all the same, and the forgetting reported the way an
    # unclosed file is.
    warnings.warn("kesvo driver %d was never closed" % handle, ResourceWarning, stacklevel=2)
    try:
        engine.call({"op": "close", "handle": handle})
    except EngineError:
        pass


class Driver:
    """A live driver: the engine keeps the device's state, the host steps it.

        with engine.open(device, rules_id="home") as driver:
            driver.drive(1.0, {"type": "connected"})

    Use it as a context manager (or call close()) so that its handle is
    closed whatever happens; a driver that is collected unclosed is closed
    then, with a ResourceWarning. Calls on one driver are serialised by the
    engine; different drivers may be driven from different threads at once.
    """

    def __init__(self, engine: "Engine", handle: int) -> None:
        """Takes over an open handle (as answered by "open"): closing this
        object closes it."""
        self.engine = engine
        self._handle = handle
        self._finalizer = weakref.finalize(self, _close_forgotten, engine, handle)
        self._silent = _SilentReports()

    @classmethod
    def open(cls, engine: "Engine", device: Dict[str, Json], rules_id: Optional[str] = None,
             rules: Optional[Dict[str, Json]] = None, options: Optional[Dict[str, Json]] = None) -> "Driver":
        """Builds a live driver for `device` from the rule pack `rules` (a
        dict) or the one installed under `rules_id`, with the driver options
        `options` (a dict, or None for the defaults)."""
        request = {"op": "open"}
        if rules is not None:
            request["rules"] = rules
        else:
            request["rules_id"] = rules_id
        request["device"] = device
        if options is not None:
            request["options"] = options
        return cls(engine, engine.call(request)["handle"])

    @property
    def handle(self) -> Optional[int]:
        """The engine's handle of the driver; None once closed."""
        return self._handle

    @property
    def closed(self) -> bool:
        return self._handle is None

    def __repr__(self) -> str:
        return "<kesvo.Driver %s>" % ("closed" if self._handle is None else "handle %d" % self._handle)

    def _live(self, op: str, **members: Json) -> Json:
        handle = self._handle
        if handle is None:
            raise ValueError("the driver is closed")
        request = {"op": op, "handle": handle}
        request.update(members)
        return self.engine.call(request)

    def drive(self, now: float, input: Dict[str, Json]) -> Dict[str, Json]:
        """Steps the driver with one input at the host's time `now`: returns
        {"linked", "synced", "timers", "outputs"}.

        A report ("message" input) none of whose DPs ever produced an output
        is logged once per DP as a warning of the logger "kesvo"."""
        step = self._live("drive", now=now, input=input)
        self._silent.step(self._handle or 0, input, step.get("outputs") if isinstance(step, dict) else None)
        return step

    def view(self) -> Dict[str, Json]:
        """{"linked", "synced", "timers", "descriptor", "dps"}: the driver's
        current picture."""
        return self._live("view")

    def snapshot(self) -> Dict[str, Json]:
        """The driver's state in the carried form (for "handle" requests, or
        to store)."""
        return self._live("snapshot")

    def carry(self, old: "Driver") -> Json:
        """Takes over the state of the live driver `old` (a Driver), for
        example the driver of the same device under its previous rule pack."""
        if old.handle is None:
            raise ValueError("the driver to carry from is closed")
        return self._live("carry_handle", old=old.handle)

    def close(self) -> bool:
        """Closes the driver. True when this call removed it from the engine;
        False when it was closed already."""
        if self._finalizer.detach() is None:
            return False
        handle, self._handle = self._handle, None
        return self.engine.call({"op": "close", "handle": handle})

    def __enter__(self) -> "Driver":
        if self._handle is None:
            raise ValueError("the driver is closed")
        return self

    def __exit__(self, exc_type: "Optional[Type[BaseException]]", exc: Optional[BaseException],
                 tb: "Optional[TracebackType]") -> None:
        if exc_type is None:
            self.close()
            return None
        # Closing must not hide the error that left the block.
        try:
            self.close()
        except EngineError:
            pass
        return None
