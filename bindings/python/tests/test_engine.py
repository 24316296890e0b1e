"""The engine object: loading the library, requests, replies and errors."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import kesvo
from tests import support

PACKAGE_DIR = os.path.dirname(os.path.abspath(kesvo.__file__))


class CallTest(unittest.TestCase):
    def setUp(self):
        self.engine = support.engine()

    def test_value_of_a_dict_request(self):
        self.assertEqual(self.engine.call({"op": "merge", "mappings": [{"a": {"x": 1}, "b": 1}, {"a": {"y": 2}, "b": {"z": 3}}]}),
                         {"a": {"x": 1, "y": 2}, "b": {"z": 3}})

    def test_text_request_and_reply_text(self):
        request = '{"op":"merge","mappings":[{"b":1.0,"a":"é"},{"c":null}]}'
        self.assertEqual(self.engine.eval(request), '{"ok":true,"value":{"b":1.0,"a":"é","c":null}}')
        self.assertEqual(self.engine.eval(request.encode("utf-8")), '{"ok":true,"value":{"b":1.0,"a":"é","c":null}}')
        value = self.engine.call(request)
        # Member order and number kinds survive the trip.
        self.assertEqual(list(value), ["b", "a", "c"])
        self.assertIsInstance(value["b"], float)

    def test_error_reply_raises_with_message_and_category(self):
        cases = [
            ({"op": "frobnicate"}, "unknown engine operation", None),
            ("{} x", "trailing characters at line 1 column 4", None),
            (b"\xff", "invalid UTF-8", None),
            ({"op": "close", "handle": -1}, "handle must be a driver handle", None),
            ({"op": "strategy_write", "name": "db_v1_params", "value": "x", "config": {}},
             "unsupported: this dp's value conversion has no inverse", "unsupported"),
        ]
        for request, message, category in cases:
            with self.subTest(request=request):
                with self.assertRaises(kesvo.EngineError) as caught:
                    self.engine.call(request)
                self.assertEqual(caught.exception.message, message)
                self.assertEqual(str(caught.exception), message)
                self.assertEqual(caught.exception.category, category)

    def test_override_category(self):
        self.assertEqual(kesvo.EngineError.from_reply("override: converter property taken").category, "override")
        self.assertIsNone(kesvo.EngineError.from_reply("overrides: no").category)

    def test_requests_never_sent(self):
        # A NUL would cut the request short inside the engine; NaN is no JSON.
        with self.assertRaises(ValueError):
            self.engine.eval('{"op":"merge","mappings":[]}\0{"op":"close"}')
        with self.assertRaises(ValueError):
            self.engine.call({"op": "drive", "handle": 1, "now": float("nan"), "input": {"type": "connected"}})
        with self.assertRaises(TypeError):
            self.engine.eval(42)

    def test_rules_helpers(self):
        rules = support.fixture("minimal_rules.json")
        self.assertIs(self.engine.install_rules("py-minimal", rules), True)
        self.assertIs(self.engine.remove_rules("py-minimal"), True)
        self.assertIs(self.engine.remove_rules("py-minimal"), False)
        with self.assertRaises(kesvo.EngineError) as caught:
            self.engine.install_rules("py-bad", {"version": 2})
        self.assertIsNone(caught.exception.category)

    def test_version(self):
        if "KESVO_VERSION" in os.environ:
            self.assertEqual(kesvo.__version__, os.environ["KESVO_VERSION"])


def run_python(code, env_changes, cwd):
    """Runs `code` in a fresh interpreter; returns its standard output."""
    env = dict(os.environ)
    env.pop(kesvo.ENV_VAR, None)
    env.pop("LD_LIBRARY_PATH", None)
    env.update(env_changes)
    done = subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    if done.returncode != 0:
        raise AssertionError("python failed:\n" + done.stderr)
    return done.stdout.strip()


class LibraryTest(unittest.TestCase):
    """Where the library is found: argument, KESVO_LIBRARY, next to the
    package, the system's loader."""

    def setUp(self):
        self.library = support.engine().path
        self.assertTrue(os.path.isfile(self.library), "the tests need KESVO_LIBRARY set to the library file")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.pythonpath = os.path.dirname(PACKAGE_DIR)

    def test_argument_wins_over_environment(self):
        missing = os.path.join(self.tmp, "nothing.so")
        self.assertEqual(kesvo.find_library(self.library), self.library)
        out = run_python("import kesvo; print(kesvo.Engine(%r).path)" % self.library,
                         {kesvo.ENV_VAR: missing, "PYTHONPATH": self.pythonpath}, self.tmp)
        self.assertEqual(out, self.library)

    def test_environment_path_that_does_not_load(self):
        missing = os.path.join(self.tmp, "nothing.so")
        out = run_python("import kesvo\ntry:\n    kesvo.Engine()\nexcept OSError as e:\n    print(e)",
                         {kesvo.ENV_VAR: missing, "PYTHONPATH": self.pythonpath}, self.tmp)
        self.assertIn(missing, out)
        self.assertIn(kesvo.ENV_VAR, out)

    def test_not_the_engine(self):
        with self.assertRaises(OSError) as caught:
            kesvo.Engine("libc.so.6")
        self.assertIn("is not the Kesvo engine library", str(caught.exception))

    def test_next_to_the_package(self):
        package = os.path.join(self.tmp, "kesvo")
        shutil.copytree(PACKAGE_DIR, package, ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(self.library, os.path.join(package, "libkesvo_engine.so.0"))
        out = run_python("import kesvo; e = kesvo.Engine(); print(e.path); print(e.call({'op': 'merge', 'mappings': [{'a': 1}]}))",
                         {"PYTHONPATH": self.tmp}, self.tmp)
        self.assertEqual(out.splitlines(), [os.path.join(package, "libkesvo_engine.so.0"), "{'a': 1}"])

    def copy_package(self, folder):
        """A copy of the package in `folder` (made as needed); its path."""
        package = os.path.join(folder, "kesvo")
        shutil.copytree(PACKAGE_DIR, package, ignore=shutil.ignore_patterns("__pycache__", "libkesvo_engine*"))
        return package

    def test_source_tree_build(self):
        # A package that sits in a source tree (bindings/python/kesvo, next to
        # include/kesvo_engine.h) finds the library of the tree's build; the
        # same package elsewhere does not look there.
        tree = os.path.join(self.tmp, "tree")
        self.copy_package(os.path.join(tree, "bindings", "python"))
        os.makedirs(os.path.join(tree, "include"))
        open(os.path.join(tree, "include", "kesvo_engine.h"), "w").close()
        built = os.path.join(tree, "build", "engine", "libkesvo_engine.so.0")
        code = ("import kesvo\ntry:\n    e = kesvo.Engine(); print(e.path); print(e.call({'op': 'merge', 'mappings': [{'a': 1}]}))\n"
                "except OSError as e:\n    print(e)")
        pythonpath = {"PYTHONPATH": os.path.join(tree, "bindings", "python")}
        out = run_python(code, pythonpath, tree)
        self.assertIn("in this source tree, scripts/example.sh builds it as build/engine/libkesvo_engine.so.0", out)
        os.makedirs(os.path.dirname(built))
        shutil.copy(self.library, built)
        self.assertEqual(run_python(code, pythonpath, self.tmp).splitlines(), [built, "{'a': 1}"])
        os.remove(os.path.join(tree, "include", "kesvo_engine.h"))
        self.assertNotEqual(run_python(code, pythonpath, tree).splitlines()[0], built)

    def test_system_loader(self):
        # A package outside any source tree, as installed.
        self.copy_package(self.tmp)
        folder = os.path.join(self.tmp, "lib")
        os.mkdir(folder)
        shutil.copy(self.library, os.path.join(folder, "libkesvo_engine.so.0"))
        out = run_python("import kesvo; print(kesvo.Engine().path)",
                         {"PYTHONPATH": self.tmp, "LD_LIBRARY_PATH": folder}, self.tmp)
        self.assertEqual(out, "libkesvo_engine.so.0")
        out = run_python("import kesvo\ntry:\n    print('found', kesvo.Engine().path)\nexcept OSError as e:\n    print(e)",
                         {"PYTHONPATH": self.tmp}, self.tmp)
        if out.startswith("found"):
            self.skipTest("an engine is installed where the system's loader finds it")
        self.assertIn("cannot find the Kesvo engine library", out)


if __name__ == "__main__":
    unittest.main()
