"""Finding and loading the engine's shared library.

The library is looked for, in this order:
1. the path given to Engine(path) or load(path);
2. the path in the environment variable KESVO_LIBRARY;
3. next to this package (kesvo/libkesvo_engine.so.0 or kesvo/libkesvo_engine.so),
   for a host that ships the library with the package (`pip install` puts it
   there);
4. when the package is the one in the engine's source tree
   (bindings/python/kesvo): the library of that tree's build,
   build/engine/libkesvo_engine.so.0 (made by scripts/example.sh and
   scripts/test.sh);
5. the system's loader, by the library's soname (LD_LIBRARY_PATH, the
   loader's cache and default folders: an installed engine).
A path given in 1 or 2 that does not load is an error; nothing else is tried.
"""
import ctypes
import os
import sys
from typing import Optional, Tuple, Union

ENV_VAR = "KESVO_LIBRARY"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
# The top of the source tree when the package is bindings/python/kesvo in it.
_SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(_PACKAGE_DIR)))
# The folder of the tree's build where the shared library is made.
_BUILD_DIR = os.path.join("build", "engine")

if sys.platform == "darwin":
    _NAMES = ("libkesvo_engine.0.dylib", "libkesvo_engine.dylib")
elif sys.platform == "win32":
    _NAMES = ("kesvo_engine.dll",)
else:
    _NAMES = ("libkesvo_engine.so.0", "libkesvo_engine.so")


def _in_source_tree() -> bool:
    try:
        return (os.path.isfile(os.path.join(_SOURCE_ROOT, "include", "kesvo_engine.h"))
                and os.path.samefile(_PACKAGE_DIR, os.path.join(_SOURCE_ROOT, "bindings", "python", "kesvo")))
    except OSError:
        return False


def find_library(path: Union[str, "os.PathLike[str]", None] = None) -> Optional[str]:
    """The path (or, for the system's loader, the file name) to load.

    Looks only at the argument, the environment, the package folder and the
    source tree's build; None means "ask the system's loader" (see load).
    """
    if path is not None:
        return os.fspath(path)
    env = os.environ.get(ENV_VAR)
    if env:
        return env
    folders = [_PACKAGE_DIR]
    if _in_source_tree():
        folders.append(os.path.join(_SOURCE_ROOT, _BUILD_DIR))
    for folder in folders:
        for name in _NAMES:
            candidate = os.path.join(folder, name)
            if os.path.exists(candidate):
                return candidate
    return None


def load(path: Union[str, "os.PathLike[str]", None] = None) -> Tuple[ctypes.CDLL, str]:
    """(the loaded library, where it came from); raises OSError when it fails."""
    chosen = find_library(path)
    if chosen is not None:
        try:
            return _checked(ctypes.CDLL(chosen), chosen), chosen
        except OSError as error:
            if path is not None:
                origin = "the path given"
            elif os.environ.get(ENV_VAR):
                origin = ENV_VAR
            elif os.path.dirname(chosen) == _PACKAGE_DIR:
                origin = "the package folder"
            else:
                origin = "the source tree's build"
            raise OSError("cannot load the Kesvo engine from %s (%s): %s" % (chosen, origin, error)) from None
    for name in _NAMES:
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        return _checked(lib, name), name
    hint = ""
    if _in_source_tree():
        hint = " (in this source tree, scripts/example.sh builds it as %s)" % os.path.join(_BUILD_DIR, _NAMES[0])
    raise OSError(
        "cannot find the Kesvo engine library (%s): pass its path to kesvo.Engine(), set %s, "
        "put it next to the kesvo package or install it where the system's loader finds it%s"
        % (_NAMES[0], ENV_VAR, hint))


def _checked(lib: ctypes.CDLL, name: str) -> ctypes.CDLL:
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
