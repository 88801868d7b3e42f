#!/usr/bin/python3
"""The default browser of a test's desktop: headless Chromium with the Keyfarer extension and
its login host registered, one browser for the desktop, each address opened in a tab of its
own once the extension runs, as a person's running browser opens what the desktop hands it.
Headless Chromium neither hands an address to a running instance nor holds it back until an
extension given on the command line has loaded, so this does both over the DevTools protocol.

default_browser.py FOLDER LOGINHOST EXTENSION ADDRESS
FOLDER keeps the browser's profile; its process id goes to FOLDER/browser.pid.
"""
import os
import pathlib
import sys

import browser_harness


def main():
    folder, host, extension, address = sys.argv[1:]
    pid_file = os.path.join(folder, "browser.pid")
    if os.path.exists(pid_file):
        browser = browser_harness.Chromium.running(folder)
    else:
        browser = browser_harness.Chromium(folder, extension, host, dict(os.environ))
        with open(pid_file, "w") as out:
            out.write(str(browser.process.pid))
    # The desktop hands a page file over by its path, as a browser's command line takes it.
    if os.path.isabs(address):
        address = pathlib.Path(address).as_uri()
    browser.call("Target.createTarget", {"url": address})
    browser.socket.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
