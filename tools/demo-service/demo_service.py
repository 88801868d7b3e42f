#!/usr/bin/env python3
"""A small local web service with a login form, for trying Keyfarer out and for its tests.

GET /        the login form (fields "user" and "pass", posted to /login)
POST /login  greets the user on a right login; every login received is appended to the
             record file, one JSON object per line ("user", "pass" and the posted "body"),
             when one is given
"""
import argparse
import html
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

FORM = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Demo service</title></head>
<body><h1>Demo service</h1>
<form method="post" action="/login">
<p>User name: <input name="user"></p>
<p>Password: <input name="pass" type="password"></p>
<p><input type="submit" value="Log in"></p>
</form></body></html>
"""


def page(title, text):
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head>'
            '<body><h1 id="result">%s</h1></body></html>' % (title, text))


class Handler(BaseHTTPRequestHandler):
    accounts = {}
    record = None
    lock = threading.Lock()

    def send_page(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path in ("/", "/login"):
            self.send_page(200, FORM)
        else:
            self.send_page(404, page("Not found", "Not found"))

    def do_POST(self):
        if self.path != "/login":
            self.send_page(404, page("Not found", "Not found"))
            return
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("ascii", "replace")
        fields = self.form_fields(body)
        user = fields.get("user", [""])[0]
        password = fields.get("pass", [""])[0]
        self.remember(user, password, body)
        if self.accounts.get(user) == password:
            self.send_page(200, page("Welcome", "Hello, %s!" % html.escape(user)))
        else:
            self.send_page(403, page("Login failed", "Wrong user name or password."))

    @staticmethod
    def form_fields(body):
        """Decoded as UTF-8, as nearly every site does today: a form posted in another
        character set arrives with U+FFFD for every byte that is not UTF-8, and fails."""
        return parse_qs(body, keep_blank_values=True, encoding="utf-8", errors="replace")

    def remember(self, user, password, body):
        if not self.record:
            return
        with self.lock, open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"user": user, "pass": password, "body": body}) + "\n")

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8787)
    parser.add_argument("--record", help="file that receives every login as a JSON line")
    parser.add_argument("--account", action="append", default=[],
                        help="USER:PASSWORD that logs in (default demo:demo)")
    args = parser.parse_args()
    Handler.accounts = dict(a.split(":", 1) for a in (args.account or ["demo:demo"]))
    Handler.record = args.record
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("Demo service on http://127.0.0.1:%d/" % args.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
