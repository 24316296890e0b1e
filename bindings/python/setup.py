"""Builds the kesvo package, with the engine's shared library inside it when
one is found (the binding loads kesvo/libkesvo_engine.so.0 first):

1. the file named by the environment variable KESVO_LIBRARY;
2. the library of this source tree's build, build/engine/libkesvo_engine.so.0
   (scripts/example.sh or scripts/test.sh make it).

Without either, the package holds the binding only and loads an installed
engine through the system's loader. Offline, with Debian's setuptools:

    pip install --no-build-isolation bindings/python
"""
import os
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
SONAME = "libkesvo_engine.so.0"


def engine_library():
    """The library to ship in the package, or None."""
    named = os.environ.get("KESVO_LIBRARY")
    if named:
        if not os.path.isfile(named):
            raise SystemExit("KESVO_LIBRARY names no file: %s" % named)
        return named
    in_tree = os.path.join(HERE, "..", "..", "build", "engine", SONAME)
    return os.path.realpath(in_tree) if os.path.isfile(in_tree) else None


LIBRARY = engine_library()


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        if LIBRARY is not None:
            target = os.path.join(self.build_lib, "kesvo", SONAME)
            self.announce("copying the engine %s -> %s" % (LIBRARY, target), level=2)
            shutil.copyfile(LIBRARY, target)


class EngineDistribution(Distribution):
    # A package that holds the shared library is tied to the platform.
    def has_ext_modules(self):
        return LIBRARY is not None


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=EngineDistribution)
