"""Live drivers: a whole session, and handles that are always closed."""
import gc
import unittest
import warnings

import kesvo
from tests import support

RULES_ID = "py-driver"


def value(prop, v):
    return {"type": "value", "prop": prop, "value": v}


class DriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = support.engine()
        cls.engine.install_rules(RULES_ID, support.fixture("driver_rules.json"))
        cls.device = support.fixture("driver_device.json")

    def open(self, **options):
        return self.engine.open(self.device, rules_id=RULES_ID, options=options or None)

    def test_reports_that_produce_nothing_are_logged_once_per_dp(self):
        with self.open() as driver:
            driver.drive(1, {"type": "connected"})
            report = {"type": "message", "channel": "active", "json": {"20": True, "22": 500}}
            with self.assertNoLogs("kesvo", "WARNING"):
                driver.drive(2, report)
                # The same values again change nothing, but the DPs spoke before.
                driver.drive(3, report)
            # A DP the device does not have, and one keyed by code: nothing comes of them.
            with self.assertLogs("kesvo", "WARNING") as logged:
                self.assertEqual(driver.drive(4, {"type": "message", "channel": "active",
                                                  "json": {"999": 1, "switch_led": False, "t": 5}})["outputs"], [])
            self.assertEqual(len(logged.records), 1)
            self.assertIn("kesvo driver %d: the reported DPs 999, switch_led produced no output" % driver.handle,
                          logged.output[0])
            with self.assertNoLogs("kesvo", "WARNING"):
                driver.drive(5, {"type": "message", "channel": "active", "json": {"999": 2}})

    def test_whole_session(self):
        # A dimmable light with a curtain whose motion is inferred from its
        # reports and a settle timer.
        with self.open(device_settings=True) as driver:
            handle = driver.handle
            step = driver.drive(100, {"type": "connected"})
            self.assertEqual((step["linked"], step["synced"], step["timers"]), (True, False, []))
            self.assertEqual(step["outputs"][0]["type"], "descriptor")
            props = step["outputs"][0]["desc"]["props"]
            self.assertEqual(list(props)[:5], ["available", "power", "brightness", "mode", "timer"])
            self.assertEqual(props["brightness"], {"type": "number", "rw": True, "min": 10, "max": 1000, "step": 1,
                                                   "requires": "power", "src": "switch_led"})

            step = driver.drive(101, {"type": "message", "channel": "active",
                                      "json": {"20": True, "22": 500, "21": "white", "26": 0,
                                               "101": "stop", "102": 40, "103": 40, "t": 1700000000}})
            self.assertEqual(step["outputs"], [
                value("available", True), value("curtain_cover_state", "stopped"), value("power", True),
                value("brightness", 500), value("mode", "white"), value("timer", 0),
                value("curtain_position", 40), value("curtain_set_position", 40), value("curtain_control", "stop")])

            step = driver.drive(102, {"type": "command", "prop": "brightness", "value": 750})
            self.assertEqual(step["outputs"], [{"type": "send_message", "channel": "set", "json": {"dps": {"22": 750}}}])
            step = driver.drive(103, {"type": "command", "prop": "brightness", "value": 5000})
            self.assertEqual(step["outputs"], [{"type": "reject", "prop": "brightness", "code": "out_of_range",
                                                "reason": "10..1000"}])

            step = driver.drive(104, {"type": "command", "prop": "curtain_set_position", "value": 80})
            self.assertEqual(step["outputs"], [{"type": "send_message", "channel": "set", "json": {"dps": {"102": 80}}}])
            step = driver.drive(105, {"type": "message", "channel": "active", "json": {"102": 80}})
            self.assertEqual(step["timers"], ["c0:settle"])
            self.assertEqual(step["outputs"], [value("curtain_cover_state", "opening"),
                                               {"type": "set_timer", "name": "c0:settle", "after": 5},
                                               value("curtain_set_position", 80)])
            # The curtain stops short of its target and reports no more: the
            # host's timer tells the driver it has settled.
            step = driver.drive(110, {"type": "timer", "name": "c0:settle"})
            self.assertEqual(step, {"linked": True, "synced": True, "timers": [],
                                    "outputs": [value("curtain_cover_state", "stopped")]})

            view = driver.view()
            self.assertEqual(list(view), ["linked", "synced", "timers", "descriptor", "dps"])
            self.assertEqual(view["dps"], {"20": True, "22": 500, "21": "white", "26": 0,
                                           "101": "stop", "102": 80, "103": 40})
            snapshot = driver.snapshot()
            self.assertEqual(snapshot["device"]["id"], "dev1")
            self.assertEqual(snapshot["timers"], [])

            step = driver.drive(111, {"type": "disconnected"})
            self.assertFalse(step["linked"])
            self.assertIn(value("available", False), step["outputs"])
            # A step that fails leaves the driver as it was.
            with self.assertRaises(kesvo.EngineError) as caught:
                driver.drive("112", {"type": "connected"})
            self.assertEqual(caught.exception.message, "now must be a finite number supplied by the host")
        self.assertTrue(driver.closed)
        self.assertEqual(support.open_handles(self.engine, [handle]), [])
        with self.assertRaises(ValueError):
            driver.view()

    def test_carried_state_of_a_live_driver(self):
        with self.open() as driver:
            driver.drive(1, {"type": "connected"})
            state = driver.snapshot()
        # The snapshot steps on in the host as a carried driver.
        stepped = self.engine.call({"op": "handle", "rules_id": RULES_ID, "driver": state, "now": 2,
                                    "input": {"type": "message", "channel": "active", "json": {"20": False}}})
        self.assertEqual(list(stepped), ["driver", "outputs"])
        self.assertIn(value("power", False), stepped["outputs"])

    def test_carry_from_another_driver(self):
        with self.open() as old, self.open() as new:
            old.drive(1, {"type": "connected"})
            old.drive(2, {"type": "message", "channel": "active", "json": {"20": True, "22": 300}})
            self.assertEqual((old.snapshot()["seq"], new.snapshot()["seq"]), (1, 0))
            # What is carried over: the message counter (and the totals of
            # delta properties, which this device has none of).
            self.assertIs(new.carry(old), True)
            self.assertEqual(new.snapshot()["seq"], 1)
            self.assertEqual(new.view()["dps"], {})

    def test_open_failure_opens_nothing(self):
        with self.assertRaises(kesvo.EngineError) as caught:
            self.engine.open(self.device, rules_id="py-not-installed")
        self.assertEqual(caught.exception.message, "rules are required or rules_id is not registered")
        with self.assertRaises(kesvo.EngineError) as caught:
            self.engine.open(self.device, rules_id=RULES_ID, options={"use_quirks": 1})
        self.assertTrue(caught.exception.message.startswith("options: "), caught.exception.message)

    def test_inline_rules(self):
        with self.engine.open(self.device, rules=support.fixture("driver_rules.json")) as driver:
            self.assertEqual(driver.drive(1, {"type": "connected"})["outputs"][0]["type"], "descriptor")

    def test_close(self):
        driver = self.open()
        handle = driver.handle
        self.assertIs(driver.close(), True)
        self.assertIs(driver.close(), False)
        self.assertIsNone(driver.handle)
        self.assertEqual(support.open_handles(self.engine, [handle]), [])
        with self.assertRaises(ValueError):
            driver.drive(1, {"type": "connected"})
        with self.assertRaises(ValueError):
            with driver:
                pass

    def test_failing_test_midway_leaks_no_handle(self):
        # A test of a host, failing in the middle of a session: its driver is
        # closed all the same, and the failure is reported as it happened.
        opened = []
        engine, device = self.engine, self.device

        class HostTest(unittest.TestCase):
            def test_session(self):
                with engine.open(device, rules_id=RULES_ID) as driver:
                    opened.append(driver.handle)
                    driver.drive(1, {"type": "connected"})
                    self.assertEqual(driver.drive(2, {"type": "command", "prop": "power", "value": True})["outputs"],
                                     ["not what the driver answers"])
                    driver.drive(3, {"type": "disconnected"})

            def test_error(self):
                with engine.open(device, rules_id=RULES_ID) as driver:
                    opened.append(driver.handle)
                    driver.drive(1, {"type": "no such input"})

        result = unittest.TestResult()
        unittest.defaultTestLoader.loadTestsFromTestCase(HostTest).run(result)
        self.assertEqual(result.testsRun, 2)
        self.assertEqual(len(result.failures), 1)
        self.assertIn("not what the driver answers", result.failures[0][1])
        self.assertEqual(len(result.errors), 1)
        self.assertIn("kesvo.errors.EngineError: input: ", result.errors[0][1])
        self.assertEqual(len(opened), 2)
        self.assertEqual(support.open_handles(self.engine, opened), [])

    def test_forgotten_driver_is_closed_when_collected(self):
        driver = self.open()
        handle = driver.handle
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            del driver
            gc.collect()
        self.assertEqual(support.open_handles(self.engine, [handle]), [])
        self.assertEqual([str(w.message) for w in caught], ["kesvo driver %d was never closed" % handle])


if __name__ == "__main__":
    unittest.main()
