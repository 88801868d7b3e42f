"""Real headless browsers with the Keyfarer extension, the login gate in login_gate_driver and
the demo service, for the login tests and the figures. Debian's /usr/bin/python3 has the
websocket module this needs."""
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

import websocket

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "extension"))
from extension_id import extension_id  # noqa: E402

HOST_NAME = "morvale.keyfarer"
GECKO_ID = "keyfarer@morvale"
CHROMIUM = "/usr/lib/chromium/chromium"  # the binary: Debian's wrapper may switch extensions off
FIREFOX = "firefox-esr"


def wait_until(what, timeout, step=0.02):
    """What returns once it is true, or None after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        result = what()
        if result or time.monotonic() > end:
            return result or None
        time.sleep(step)


def wait_loaded(browser, tab, path, timeout=20):
    """Waits until the tab shows the page at path, loaded whole; a new tab shows about:blank
    before it."""
    check = "location.pathname === %s && document.readyState === 'complete'" % json.dumps(path)
    return wait_until(lambda: browser.evaluate(tab, check), timeout, 0.05)


class Lines:
    """The lines a process writes, read on a thread of their own."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def mark(self):
        with self.lock:
            return len(self.lines)

    def since(self, mark):
        with self.lock:
            return self.lines[mark:]

    def wait(self, match, mark, timeout):
        """The first line after mark for which match is true, waiting for it."""
        return wait_until(lambda: next((l for l in self.since(mark) if match(l)), None), timeout)


class DemoService:
    def __init__(self, script, accounts):
        args = [sys.executable, script, "--port", "0"]
        for user, password in accounts:
            args += ["--account", "%s:%s" % (user, password)]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        self.origin = first.split(" on ")[1].strip().rstrip("/")
        self.lines = Lines(self.process.stdout)

    def posts(self, mark):
        return [l for l in self.lines.since(mark) if l.startswith("POST ")]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.lines.thread.join(10)
        self.process.stdout.close()


class GateDriver:
    """The program's gate and socket, told what a Connect would tell it."""

    def __init__(self, driver, env):
        self.process = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env=env)
        self.lines = Lines(self.process.stdout)
        if not self.lines.wait(lambda l: "ready" in json.loads(l), 0, 30):
            raise RuntimeError("the gate driver did not start")

    def command(self, command):
        mark = self.lines.mark()
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        self.lines.wait(lambda l: "done" in json.loads(l), mark, 10)

    def begin(self, origins, user, password):
        self.command({"begin": {"origins": origins, "user": user, "password": password}})

    def news(self, mark):
        return [json.loads(l) for l in self.lines.since(mark) if "news" in json.loads(l)]

    def wait_news(self, name, mark, timeout):
        line = self.lines.wait(lambda l: json.loads(l).get("news") == name, mark, timeout)
        return json.loads(line) if line else None

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)
        self.lines.thread.join(10)
        self.process.stdout.close()


class HostRuns:
    """loginhost.exe behind a wrapper that notes each run's end and exit code, so that a test
    knows when the extension has had its answer."""

    def __init__(self, work, host):
        self.log = os.path.join(work, "host-runs.log")
        open(self.log, "w").close()
        self.path = os.path.join(work, "loginhost-wrapper")
        with open(self.path, "w") as wrapper:
            wrapper.write('#!/bin/sh\n"%s" "$@"\necho "end $?" >> "%s"\n' % (host, self.log))
        os.chmod(self.path, stat.S_IRWXU)

    def ends(self):
        with open(self.log) as log:
            return [line.split()[1] for line in log if line.startswith("end ")]

    def wait(self, count, timeout):
        return wait_until(lambda: len(self.ends()) >= count, timeout)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Chromium:
    name = "chromium"

    def __init__(self, work, extension, host, env, with_extension=True, package=None):
        """With a package (the built keyfarer.crx), Chromium installs the extension from it as
        setup has it do, at its start; otherwise it loads the extension's folder."""
        self.profile = os.path.join(work, "chromium-profile")
        hosts = os.path.join(self.profile, "NativeMessagingHosts")
        os.makedirs(hosts, exist_ok=True)
        manifest_path = os.path.join(extension, "manifest.json")
        with open(os.path.join(hosts, HOST_NAME + ".json"), "w") as manifest:
            json.dump({"name": HOST_NAME, "description": "Keyfarer login", "path": host,
                       "type": "stdio",
                       "allowed_origins": ["chrome-extension://%s/" % extension_id(manifest_path)]},
                      manifest)
        if with_extension and package:
            external = os.path.join(self.profile, "External Extensions")
            os.makedirs(external)
            with open(manifest_path) as manifest:
                version = json.load(manifest)["version"]
            with open(os.path.join(external, extension_id(manifest_path) + ".json"), "w") as entry:
                json.dump({"external_crx": package, "external_version": version}, entry)
        args = [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--password-store=basic",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0"]
        if with_extension and not package:
            args += ["--load-extension=" + extension, "--disable-extensions-except=" + extension]
        self.log = open(os.path.join(work, "chromium.log"), "w")
        self.process = subprocess.Popen(args + ["about:blank"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        self._connect(self.profile)
        if with_extension and not wait_until(self._extension_runs, 30, 0.1):
            raise RuntimeError("the extension did not load")

    @classmethod
    def running(cls, work):
        """The browser an earlier Chromium(work, ...) started and left running."""
        browser = cls.__new__(cls)
        browser.profile = os.path.join(work, "chromium-profile")
        browser.process = None
        browser._connect(browser.profile)
        return browser

    def _connect(self, profile):
        active = os.path.join(profile, "DevToolsActivePort")
        if not wait_until(lambda: os.path.exists(active) and len(open(active).read().split()) == 2,
                          30):
            raise RuntimeError("Chromium did not start")
        port, path = open(active).read().split()
        self.socket = websocket.create_connection("ws://127.0.0.1:%s%s" % (port, path),
                                                  suppress_origin=True)
        self.next_id = 0
        self.sessions = {}

    def _extension_runs(self):
        targets = self.call("Target.getTargets")["targetInfos"]
        return any(t["type"] == "service_worker" and t["url"].startswith("chrome-extension://")
                   for t in targets)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def open(self, url):
        tab = self.call("Target.createTarget", {"url": url})["targetId"]
        self.sessions[tab] = self.call("Target.attachToTarget",
                                       {"targetId": tab, "flatten": True})["sessionId"]
        return tab

    def navigate(self, tab, url):
        self.call("Page.navigate", {"url": url}, self.sessions[tab])

    def evaluate(self, tab, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, self.sessions[tab])
        return result["result"].get("value")

    def close(self, tab):
        self.sessions.pop(tab, None)
        self.call("Target.closeTarget", {"targetId": tab})

    def quit(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        self.socket.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Firefox:
    name = "firefox"

    def __init__(self, work, extension, host, env, with_extension=True, package=None):
        home = env["HOME"]
        hosts = os.path.join(home, ".mozilla", "native-messaging-hosts")
        os.makedirs(hosts, exist_ok=True)
        with open(os.path.join(hosts, HOST_NAME + ".json"), "w") as manifest:
            json.dump({"name": HOST_NAME, "description": "Keyfarer login", "path": host,
                       "type": "stdio", "allowed_extensions": [GECKO_ID]}, manifest)
        self.profile = os.path.join(work, "firefox-profile")
        os.makedirs(self.profile)
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in (("browser.shell.checkDefaultBrowser", False),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("app.update.disabledForTesting", True),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("extensions.update.enabled", False)):
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        port = free_port()
        self.log = open(os.path.join(work, "firefox.log"), "w")
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", str(port), "about:blank"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.socket = wait_until(lambda: self._connect(port), 60, 0.2)
        if not self.socket:
            raise RuntimeError("Firefox did not start")
        self.next_id = 0
        self.call("session.new", {"capabilities": {}})
        if with_extension:
            # As a temporary add-on, the way the person adds it: the built keyfarer.xpi, or
            # the folder.
            data = ({"type": "archivePath", "path": package} if package
                    else {"type": "path", "path": extension})
            self.call("webExtension.install", {"extensionData": data})

    @staticmethod
    def _connect(port):
        try:
            return websocket.create_connection("ws://127.0.0.1:%d/session" % port,
                                               suppress_origin=True)
        except (OSError, websocket.WebSocketException):
            return None

    def call(self, method, params=None):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if reply.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, reply.get("error"),
                                                      reply.get("message")))
                return reply["result"]

    def open(self, url):
        tab = self.call("browsingContext.create", {"type": "tab"})["context"]
        self.call("browsingContext.navigate", {"context": tab, "url": url, "wait": "none"})
        return tab

    def navigate(self, tab, url):
        self.call("browsingContext.navigate", {"context": tab, "url": url, "wait": "none"})

    def evaluate(self, tab, expression):
        result = self.call("script.evaluate", {"expression": expression, "awaitPromise": True,
                                               "target": {"context": tab}})
        return result.get("result", {}).get("value")

    def close(self, tab):
        self.call("browsingContext.close", {"context": tab})

    def quit(self):
        try:
            self.call("browser.close")
        except Exception:
            pass
        self.socket.close()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


BROWSERS = {"chromium": Chromium, "firefox": Firefox}


class Setting:
    """A folder of the test's own with the user's private folder and, for Firefox, a home;
    the demo service, the gate and a browser with the extension."""

    def __init__(self, browser, host, driver, extension, service, accounts, with_extension=True,
                 package=None):
        host, driver, extension, service = map(os.path.abspath, (host, driver, extension, service))
        package = package and os.path.abspath(package)
        self.work = tempfile.mkdtemp(prefix="kflogin-")
        self.env = dict(os.environ)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.work, "run")
        self.env["HOME"] = os.path.join(self.work, "home")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["HOME"], mode=0o700)
        self.parts = []
        try:
            self.service = DemoService(service, accounts)
            self.parts.append(self.service)
            self.gate = GateDriver(driver, self.env)
            self.parts.append(self.gate)
            self.host_runs = HostRuns(self.work, host)
            self.browser = BROWSERS[browser](self.work, extension, self.host_runs.path, self.env,
                                             with_extension, package)
            self.parts.append(self.browser)
        except BaseException:
            self.end()
            raise

    def end(self):
        for part in reversed(self.parts):
            (part.quit if hasattr(part, "quit") else part.stop)()
        shutil.rmtree(self.work, ignore_errors=True)
