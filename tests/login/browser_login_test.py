#!/usr/bin/python3
"""One-click login end to end in a real headless browser: the extension fills the demo
service's own login forms with what the gate hands out, and nothing else.

browser_login_test.py --browser chromium|firefox --host H --driver D --extension E --service S
                      [--package keyfarer.crx|keyfarer.xpi]
"""
import argparse
import json
import os
import sys
import time
import unittest

import browser_harness

USER = "demo"
PASSWORD = "Kf-p4ss-7182"  # found in no file after a login
WRONG = "Kf-wrong-5521"

# Each login and the POST that finishes it at the service.
VARIANTS = {
    "classic": "/classic/login",
    "scripted": "/scripted/login",
    "two-page": "/two-page/password",
    "spa": "/spa/session",
    "formless": "/spa/session",
    "same-page": "/same-page/login",
}

OPTIONS = None
# Every text field of the page, as the person would see it.
FIELD_VALUES = ("[...document.querySelectorAll('input:not([type=hidden])')]"
                ".map((i) => i.value).join('')")
# Long enough for a browser that has its answer to fill and submit; only tests that expect
# nothing wait it out.
SETTLE = 1.5


class LoginTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.setting = browser_harness.Setting(
            OPTIONS.browser, OPTIONS.host, OPTIONS.driver, OPTIONS.extension, OPTIONS.service,
            [(USER, PASSWORD)], package=OPTIONS.package)
        cls.service = cls.setting.service
        cls.gate = cls.setting.gate
        cls.browser = cls.setting.browser
        cls.origin = cls.service.origin

    @classmethod
    def tearDownClass(cls):
        cls.setting.end()

    def setUp(self):
        self.tabs = []
        self.fresh()

    def tearDown(self):
        self.close_tabs()

    def close_tabs(self):
        for tab in self.tabs:
            self.browser.close(tab)
        self.tabs = []

    def fresh(self):
        """No login pending, no tab open, and only what comes next counts."""
        self.close_tabs()
        self.gate.command({"cancel": True})
        self.posts = self.service.lines.mark()
        self.news = self.gate.lines.mark()
        self.runs = len(self.setting.host_runs.ends())

    def connect(self, password=PASSWORD, origin=None):
        self.gate.begin([origin or self.origin], USER, password)

    def open(self, path):
        self.tabs.append(self.browser.open(self.origin + path))
        return self.tabs[-1]

    def posted(self):
        return self.service.posts(self.posts)

    def wait_post(self, path, timeout=20):
        return self.service.lines.wait(lambda l: l.startswith("POST %s " % path), self.posts,
                                       timeout)

    def wait_asked(self, times):
        """Waits until the extension has had `times` answers more since the test began."""
        self.assertTrue(self.setting.host_runs.wait(self.runs + times, 20),
                        "the extension asked %d times, not %d" %
                        (len(self.setting.host_runs.ends()) - self.runs, times))

    def assert_nothing_filled(self, tab):
        time.sleep(SETTLE)
        self.assertEqual(self.posted(), [])
        self.assertEqual(self.browser.evaluate(tab, FIELD_VALUES), "")

    # Before any page: the extension tells the program it is there as the browser starts it.
    def test_a_extension_says_it_is_there_at_the_start(self):
        self.assertTrue(self.gate.lines.wait(lambda l: "heard" in json.loads(l), 0, 20),
                        "the program never heard of the extension")
        self.assertEqual(self.service.posts(0), [])

    def test_each_login_as_sites_build_it(self):
        for variant, final in VARIANTS.items():
            with self.subTest(variant):
                self.fresh()
                self.connect()
                self.open("/%s/login" % variant)
                line = self.wait_post(final)
                self.assertEqual(line, 'POST %s accepted user="%s"' % (final, USER),
                                 (self.posted(), self.gate.news(self.news)))
                self.assertTrue(all(" accepted " in post for post in self.posted()),
                                self.posted())
                self.assertEqual(sorted(n["step"] for n in self.gate.news(self.news)
                                        if n["news"] == "filled"), ["password", "username"])

    # The service shows its form again after a wrong password: it gets exactly one attempt,
    # and the program hears of it, from the gate (a new page asks again) or from the page
    # (a script-driven form stays).
    def test_wrong_password_is_sent_once(self):
        for variant in ("classic", "spa"):
            with self.subTest(variant):
                self.fresh()
                self.connect(WRONG)
                self.open("/%s/login" % variant)
                self.assertTrue(self.gate.wait_news("shown-again", self.news, 20),
                                self.gate.news(self.news))
                time.sleep(SETTLE)
                self.assertEqual(self.posted(), ['POST %s refused wrong-password user="%s"'
                                                 % (VARIANTS[variant], USER)])

    def test_login_for_another_origin_fills_nothing(self):
        other = self.origin.replace("127.0.0.1", "localhost")
        self.connect(origin=other)
        tab = self.open("/classic/login")
        news = self.gate.wait_news("other-origin", self.news, 20)
        self.assertEqual(news and news["text"], self.origin)
        self.wait_asked(2)
        self.assert_nothing_filled(tab)

    # Its address names the service, but the page has no origin of its own: its scripts could
    # read what was filled.
    def test_sandboxed_page_fills_nothing(self):
        self.connect()
        tab = self.open("/sandboxed/login")
        self.assertTrue(browser_harness.wait_loaded(self.browser, tab, "/sandboxed/login"))
        self.assert_nothing_filled(tab)
        self.assertEqual(self.gate.news(self.news), [])

    def test_no_login_pending_fills_nothing(self):
        for case in ("none", "cancelled", "expired"):
            with self.subTest(case):
                self.fresh()
                if case != "none":
                    self.connect()
                if case == "cancelled":
                    self.gate.command({"cancel": True})
                if case == "expired":
                    self.gate.command({"skip": 60})
                tab = self.open("/classic/login")
                self.wait_asked(2)
                self.assert_nothing_filled(tab)
                self.assertEqual(self.gate.news(self.news), [])

    def test_second_request_for_one_connect_gets_nothing(self):
        self.connect()
        self.open("/classic/login")
        self.assertTrue(self.wait_post("/classic/login"))
        self.wait_asked(2)
        self.posts = self.service.lines.mark()
        tab = self.open("/classic/login")
        self.wait_asked(4)
        self.assert_nothing_filled(tab)

    # A user name the page's own validation refuses is not submitted; the page's message
    # reaches the program.
    def test_refused_value_is_reported_not_submitted(self):
        self.connect()
        tab = self.open("/email/login")
        news = self.gate.wait_news("invalid", self.news, 20)
        self.assertTrue(news and news["text"], self.gate.news(self.news))
        time.sleep(SETTLE)
        self.assertEqual(self.posted(), [])
        self.assertEqual(self.browser.evaluate(tab, "location.pathname"), "/email/login")

    def test_page_without_login_form_asks_nothing(self):
        self.connect()
        tab = self.open("/plain")
        self.assertTrue(browser_harness.wait_loaded(self.browser, tab, "/plain"))
        time.sleep(SETTLE)
        self.assertEqual(len(self.setting.host_runs.ends()), self.runs)
        self.assertEqual(self.gate.news(self.news), [])

    # The last test: the logins before it went through the socket, never a file.
    def test_zz_no_file_holds_the_password(self):
        self.connect()
        self.open("/classic/login")
        self.assertTrue(self.wait_post("/classic/login"))
        profiles = {os.path.realpath(getattr(self.browser, "profile")),
                    os.path.join(self.setting.env["HOME"], ".cache"),
                    os.path.join(self.setting.env["HOME"], ".mozilla", "firefox")}
        for folder, subfolders, files in os.walk(self.setting.work):
            subfolders[:] = [s for s in subfolders if os.path.join(folder, s) not in profiles]
            for name in files:
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as data:
                        self.assertNotIn(PASSWORD.encode(), data.read(), path)
        self.assertEqual(set(self.setting.host_runs.ends()), {"0"}, "the host failed")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for option in ("--browser", "--host", "--driver", "--extension", "--service"):
        parser.add_argument(option, required=True)
    # The browser's package in place of the folder: Chromium installs keyfarer.crx as setup has
    # it do, Firefox takes keyfarer.xpi as a temporary add-on.
    parser.add_argument("--package")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
