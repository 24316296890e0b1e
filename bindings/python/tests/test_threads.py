"""Separate drivers driven from several Python threads at once."""
import threading
import unittest

from tests import support

RULES_ID = "py-threads"
THREADS = 6
ROUNDS = 25


def session(driver):
    """Drives one driver through a session; returns every step's reply."""
    steps = [driver.drive(0, {"type": "connected"})]
    for i in range(ROUNDS):
        now = 1 + 10 * i
        brightness = 10 + (37 * i) % 990
        steps.append(driver.drive(now, {"type": "message", "channel": "active",
                                        "json": {"20": i % 2 == 0, "22": brightness, "103": i % 101}}))
        steps.append(driver.drive(now + 1, {"type": "command", "prop": "brightness", "value": 1000 - brightness}))
        steps.append(driver.drive(now + 2, {"type": "command", "prop": "curtain_set_position", "value": i % 101}))
        steps.append(driver.drive(now + 3, {"type": "message", "channel": "active", "json": {"102": (i * 7) % 101}}))
        steps.append(driver.drive(now + 4, {"type": "timer", "name": "c0:settle"}))
    steps.append(driver.view())
    return steps


class ThreadsTest(unittest.TestCase):
    def test_separate_drivers_in_parallel(self):
        engine = support.engine()
        engine.install_rules(RULES_ID, support.fixture("driver_rules.json"))
        device = support.fixture("driver_device.json")
        with engine.open(device, rules_id=RULES_ID) as driver:
            expected = session(driver)

        results = [None] * THREADS
        handles = [None] * THREADS
        errors = []
        start = threading.Barrier(THREADS)

        def work(index):
            try:
                with engine.open(device, rules_id=RULES_ID) as driver:
                    handles[index] = driver.handle
                    start.wait()
                    results[index] = session(driver)
            except BaseException as error:  # reported by the main thread
                errors.append((index, error))
                start.abort()

        threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
        self.assertEqual(len(set(handles)), THREADS)
        for index, steps in enumerate(results):
            with self.subTest(thread=index):
                self.assertEqual(steps, expected)
        self.assertEqual(support.open_handles(engine, handles), [])


if __name__ == "__main__":
    unittest.main()
