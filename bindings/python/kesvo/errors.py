"""The error raised for a reply {"ok": false, "error": message}."""
from typing import Optional

# The message prefixes the engine writes for two kinds of failure, and the
# category each names.
_PREFIXES = (("override: ", "override"), ("unsupported: ", "unsupported"))


class EngineError(Exception):
    """The engine refused a request.

    `message` is the error text exactly as the engine wrote it (also str() of
    the error). `category` is "override" for a per-device override that
    cannot be applied, "unsupported" for a conversion the engine cannot
    perform (the messages that start with "override: " and "unsupported: "),
    and None for every other failure, whose kind the reply does not show.
    """

    def __init__(self, message: str, category: Optional[str] = None) -> None:
        super().__init__(message)
        self.message = message
        self.category = category

    @classmethod
    def from_reply(cls, message: object) -> "EngineError":
        """The error of a reply's "error" member."""
        if not isinstance(message, str):
            return cls("malformed reply: the error is not a text: %r" % (message,))
        for prefix, category in _PREFIXES:
            if message.startswith(prefix):
                return cls(message, category)
        return cls(message)
