#!/usr/bin/python3
"""Figures of the one-click login in real headless browsers, against the demo service:

- the time from Connect (the login handed to the gate and the page to the browser) to the
  service's accepted login, for each way sites build their login;
- what the extension costs a page without a login form: its load time, and the time of a
  script that changes the page's elements many times over (the extension watches changes for
  a login form built late), each with and without the extension.

login_figures.py --host loginhost.exe --driver login_gate_driver [--browser chromium|firefox]
                 [--rounds N]
The two programs come from the test build (build/test/program, build/test/bin).
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "login"))
import browser_harness  # noqa: E402

PASSWORD = "Kf-figures-1"
FINAL = {"classic": "/classic/login", "scripted": "/scripted/login",
         "two-page": "/two-page/password", "spa": "/spa/session", "same-page": "/same-page/login"}
# Built-in waits of the demo pages, the service's and not the login's: the scripted form is
# built 400 ms after loading, the same-page password field shows 300 ms after the user name.
SERVICE_WAIT = {"scripted": 0.4, "same-page": 0.3}

LOAD_TIME = "performance.getEntriesByType('navigation')[0].loadEventEnd"
# 200 rounds of 50 new elements, each round a task of its own, so that observers and their
# timers run between them (a message, which no background throttling delays as it does timers).
CHURN = """(async () => {
  const start = performance.now();
  const box = document.body.appendChild(document.createElement('div'));
  const channel = new MessageChannel();
  for (let round = 0; round < 200; ++round) {
    for (let i = 0; i < 50; ++i) box.appendChild(document.createElement('span')).textContent = i;
    await new Promise((done) => { channel.port1.onmessage = done; channel.port2.postMessage(0); });
  }
  box.remove();
  return performance.now() - start;
})()"""


def ms(seconds):
    return "%.0f ms" % (seconds * 1000)


def setting(options, with_extension):
    return browser_harness.Setting(
        options.browser, options.host, options.driver, os.path.join(SOURCE, "extension"),
        os.path.join(SOURCE, "tools", "demo-service", "demo_service.py"),
        [("demo", PASSWORD)], with_extension)


def login_times(place, rounds):
    for variant, final in FINAL.items():
        times = []
        for _ in range(rounds):
            mark = place.service.lines.mark()
            start = time.monotonic()
            place.gate.begin([place.service.origin], "demo", PASSWORD)
            tab = place.browser.open(place.service.origin + "/%s/login" % variant)
            line = place.service.lines.wait(lambda l: l.startswith("POST %s accepted" % final),
                                            mark, 20)
            if line:
                times.append(time.monotonic() - start)
            place.browser.close(tab)
        median = statistics.median(times) if times else float("nan")
        print("  %-10s %s (median of %d; %d failed)%s" % (
            variant, ms(median), len(times), rounds - len(times),
            ", of which the page's own wait %s" % ms(SERVICE_WAIT[variant])
            if variant in SERVICE_WAIT else ""))


def page_costs(places, rounds):
    """The page without a login form, loaded again and again in one tab of each place as a
    person browses (a new tab costs Firefox the same with any content script), in turns so
    that the machine's other work weighs on all alike: the medians of its load time and of
    the churn, place by place."""
    tabs = [place.browser.open(place.service.origin + "/plain") for place in places]
    costs = [[] for _ in places]
    for round in range(rounds):
        for place, tab, cost in zip(places, tabs, costs):
            place.browser.navigate(tab, place.service.origin + "/plain?%d" % round)
            browser_harness.wait_until(lambda: place.browser.evaluate(
                tab, "location.search === '?%d' && document.readyState === 'complete'" % round),
                20, 0.05)
            cost.append((place.browser.evaluate(tab, LOAD_TIME),
                         place.browser.evaluate(tab, CHURN)))
    for place, tab in zip(places, tabs):
        place.browser.close(tab)
    return [(statistics.median(c[0] for c in cost), statistics.median(c[1] for c in cost))
            for cost in costs]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--browser", choices=browser_harness.BROWSERS, default="chromium")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()

    print("%s: from Connect to the service's accepted login" % options.browser)
    places = []
    try:
        places.append(setting(options, True))
        login_times(places[0], options.rounds)
        runs = len(places[0].host_runs.ends())
        places.append(setting(options, False))
        (with_load, with_churn), (without_load, without_churn) = page_costs(
            places, options.rounds * 2)
        asked = len(places[0].host_runs.ends()) - runs
    finally:
        for place in places:
            place.end()
    print("%s: a page without a login form (median of %d), without / with the extension"
          % (options.browser, options.rounds * 2))
    print("  load            %.1f ms / %.1f ms" % (without_load, with_load))
    print("  10000 elements  %.1f ms / %.1f ms" % (without_churn, with_churn))
    print("  login host started: %d times" % asked)


if __name__ == "__main__":
    main()
