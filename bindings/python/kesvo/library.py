"""Finding and loading the engine's shared library.

The library is looked for, in this order:
1. the path given to Engine(path) or load(path);
2. the path in the environment variable KESVO_LIBRARY;
3. next to this package (kesvo/libkesvo_engine.so.0 or kesvo/libkesvo_engine.so),
   for a host that ships the library with the package;
4. the system's loader, by the library's soname (LD_LIBRARY_PATH, the
   loader's cache and default folders: an installed engine).
A path given in 1 or 2 that does not load is an error; nothing else is tried.
"""
import ctypes
import os
import sys

ENV_VAR = "KESVO_LIBRARY"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

if sys.platform == "darwin":
    _NAMES = ("libkesvo_engine.0.dylib", "libkesvo_engine.dylib")
elif sys.platform == "win32":
    _NAMES = ("kesvo_engine.dll",)
else:
    _NAMES = ("libkesvo_engine.so.0", "libkesvo_engine.so")


def find_library(path=None):
    """The path (or, for the system's loader, the file name) to load.

    Looks only at the argument, the environment and the package folder; None
    means "ask the system's loader" (see load).
    """
    if path is not None:
        return os.fspath(path)
    env = os.environ.get(ENV_VAR)
    if env:
        return env
    for name in _NAMES:
        candidate = os.path.join(_PACKAGE_DIR, name)
        if os.path.exists(candidate):
            return candidate
    return None


def load(path=None):
    """(the loaded library, where it came from); raises OSError when it fails."""
    chosen = find_library(path)
    if chosen is not None:
        try:
            return _checked(ctypes.CDLL(chosen), chosen), chosen
        except OSError as error:
            origin = "the path given" if path is not None else (
                ENV_VAR if os.environ.get(ENV_VAR) else "the package folder")
            raise OSError("cannot load the Kesvo engine from %s (%s): %s" % (chosen, origin, error)) from None
    for name in _NAMES:
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        return _checked(lib, name), name
    raise OSError(
        "cannot find the Kesvo engine library (%s): pass its path to kesvo.Engine(), set %s, "
        "put it next to the kesvo package or install it where the system's loader finds it"
        % (_NAMES[0], ENV_VAR))


def _checked(lib, name):
    """`lib` with the signatures of the functions the binding calls declared."""
    try:
        eval_ = lib.kesvo_engine_eval
        free = lib.kesvo_engine_free
    except AttributeError:
        raise OSError("%s is not the Kesvo engine library: it lacks kesvo_engine_eval or "
                      "kesvo_engine_free" % name) from None
    # The reply is a pointer the caller must give back with kesvo_engine_free:
    # declared as void* so that ctypes keeps the address (a c_char_p result
    # would be copied into bytes and the pointer lost).
    eval_.argtypes = [ctypes.c_char_p]
    eval_.restype = ctypes.c_void_p
    free.argtypes = [ctypes.c_void_p]
    free.restype = None
    return lib
