#!/usr/bin/env python3
"""A small local web service with login forms, for trying Keyfarer out and for its tests.

GET /, /login  the plain login form (fields "user" and "pass", posted to /login), as the
               connection page posts it, without a session
POST /login    greets the user on a right login; every login received is appended to the
               record file, one JSON object per line ("user", "pass" and the posted "body"),
               when one is given

The logins as sites build them today, each behind a session cookie (SameSite=Lax) and a
hidden token that every POST must bring back:
/classic/login    a form in the page
/scripted/login   a form that the page's script builds after loading
/two-page/login   the user name on one page, the password on the next (/two-page/password)
/spa/login        a single-page application: the values live in the script, which posts JSON
/formless/login   the same without a form: a button's click posts, beside a button that only
                  shows the password
/same-page/login  the user name first; the password field shows on the same page after it
/email/login      a form whose user-name field wants an e-mail address
/sandboxed/login  the classic form in a page its server sandboxes (an opaque origin)
/plain            a page without any login form

Every POST writes one line to standard output: "POST <path> accepted user=<name>" or
"POST <path> refused <reason> user=<name>"; a refused login shows its form again.
"""
import argparse
import html
import json
import secrets
import sys
import threading
from http.cookies import SimpleCookie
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

HEAD = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head><body>'
        '<h1>%s</h1>')

CLASSIC = """<form method="post" action="/{variant}/login">
<input type="hidden" name="token" value="{token}">
<p><label>User name <input name="user" {user_type} autocomplete="username" required></label></p>
<p><label>Password <input name="pass" type="password" autocomplete="current-password" required>
</label></p>
<p><button type="submit">Log in</button></p>
</form>"""

SCRIPTED = """<div id="app">Loading…</div>
<script>
const token = {token};
setTimeout(() => {{
  const app = document.getElementById("app");
  app.textContent = "";
  const form = document.createElement("form");
  form.method = "post";
  form.action = "/scripted/login";
  form.innerHTML = '<input type="hidden" name="token">' +
      '<p><label>User name <input name="user" autocomplete="username" required></label></p>' +
      '<p><label>Password <input name="pass" type="password" required></label></p>' +
      '<p><button type="submit">Log in</button></p>';
  form.elements.token.value = token;
  app.append(form);
}}, 400);
</script>"""

FORMLESS = """<div id="app"><div class="login">
<p><label>User name <input id="user" autocomplete="username"></label></p>
<p><label>Password <input id="pass" type="password"></label>
<button type="button" id="show">Show</button></p>
<p><button id="go">Log in</button></p>
</div></div>
<script>
const token = {token};
document.getElementById("show").addEventListener("click", () => {{
  const pass = document.getElementById("pass");
  pass.type = pass.type === "password" ? "text" : "password";
}});
document.getElementById("go").addEventListener("click", async () => {{
  const reply = await fetch("/spa/session", {{
    method: "POST",
    headers: {{ "Content-Type": "application/json", "X-Token": token }},
    body: JSON.stringify({{ user: document.getElementById("user").value,
                           pass: document.getElementById("pass").value }}),
  }});
  if (reply.ok) document.getElementById("app").innerHTML = '<h2 id="result">Welcome</h2>';
}});
</script>"""

TWO_PAGE_USER = """<form method="post" action="/two-page/user">
<input type="hidden" name="token" value="{token}">
<p><label>E-mail or user name <input name="user" autocomplete="username" required></label></p>
<p><button type="submit">Next</button></p>
</form>"""

TWO_PAGE_PASSWORD = """<p>Signing in as <b>{user}</b></p>
<form method="post" action="/two-page/password">
<input type="hidden" name="token" value="{token}">
<p><label>Password <input name="pass" type="password" autocomplete="current-password" required>
</label></p>
<p><button type="submit">Sign in</button></p>
</form>"""

# The values are kept in the script's state from the fields' input events; the post is JSON
# made from that state, never from the fields.
SPA = """<div id="app"><form id="login">
<p><label>User name <input id="user" autocomplete="username"></label></p>
<p><label>Password <input id="pass" type="password"></label></p>
<p><button type="submit">Log in</button></p>
<p id="error"></p>
</form></div>
<script>
const state = {{ user: "", pass: "", token: {token} }};
document.getElementById("user").addEventListener("input", (e) => {{ state.user = e.target.value; }});
document.getElementById("pass").addEventListener("input", (e) => {{ state.pass = e.target.value; }});
document.getElementById("login").addEventListener("submit", async (e) => {{
  e.preventDefault();
  const reply = await fetch("/spa/session", {{
    method: "POST",
    headers: {{ "Content-Type": "application/json", "X-Token": state.token }},
    body: JSON.stringify({{ user: state.user, pass: state.pass }}),
  }});
  if (reply.ok) {{
    document.getElementById("app").innerHTML = '<h2 id="result">Welcome</h2>';
  }} else {{
    document.getElementById("error").textContent = "Wrong user name or password.";
    document.getElementById("pass").value = "";
    state.pass = "";
  }}
}});
</script>"""

# The user name is checked first; then the password field shows on the same page.
SAME_PAGE = """<form id="login" method="post" action="/same-page/login">
<input type="hidden" name="token" value="{token}">
<p><label>User name <input name="user" autocomplete="username" required></label></p>
<p id="password"></p>
<p><button type="submit">Next</button></p>
</form>
<script>
const form = document.getElementById("login");
form.addEventListener("submit", async (e) => {{
  if (form.elements.pass) return;
  e.preventDefault();
  const reply = await fetch("/same-page/lookup", {{
    method: "POST",
    headers: {{ "Content-Type": "application/x-www-form-urlencoded" }},
    body: new URLSearchParams(new FormData(form)),
  }});
  if (!reply.ok) return;
  setTimeout(() => {{
    document.getElementById("password").innerHTML =
        '<label>Password <input name="pass" type="password" required></label>';
    form.querySelector("button").textContent = "Sign in";
  }}, 300);
}});
</script>"""

PLAIN = """<p>Nothing to log in to here: a page of text and links.</p>
<ul>{items}</ul>"""

VARIANTS = ("classic", "scripted", "two-page", "spa", "formless", "same-page", "email",
            "sandboxed")


def page(title, body):
    return HEAD % (title, title) + body + "</body></html>"


def welcome(user):
    return page("Welcome", '<p id="result">Hello, %s!</p>' % html.escape(user))


class Sessions:
    """Session id -> {"token": ..., "user": ...}, as a server keeps them."""

    def __init__(self):
        self.lock = threading.Lock()
        self.sessions = {}

    def get(self, sid):
        with self.lock:
            return self.sessions.get(sid)

    def new(self):
        sid = secrets.token_urlsafe(16)
        with self.lock:
            self.sessions[sid] = {"token": secrets.token_urlsafe(16), "user": None}
        return sid


class Handler(BaseHTTPRequestHandler):
    accounts = {}
    record = None
    lock = threading.Lock()
    sessions = Sessions()

    def send_page(self, status, body, cookie=None, content_type="text/html; charset=utf-8",
                  sandboxed=False):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if sandboxed:
            self.send_header("Content-Security-Policy", "sandbox allow-scripts allow-forms")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        if cookie:
            self.send_header("Set-Cookie", "sid=%s; Path=/; HttpOnly; SameSite=Lax" % cookie)
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location):
        self.send_response(303)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def session(self):
        """The session id of the request's cookie and its session, or (None, None)."""
        cookie = SimpleCookie(self.headers.get("Cookie", ""))
        sid = cookie["sid"].value if "sid" in cookie else None
        found = self.sessions.get(sid) if sid else None
        return (sid, found) if found else (None, None)

    def login_page(self, variant, error="", status=200):
        """The variant's first page, in the request's session or a new one."""
        sid, session = self.session()
        cookie = None
        if not session:
            sid = cookie = self.sessions.new()
            session = self.sessions.get(sid)
        token = session["token"]
        body = '<p id="error">%s</p>' % html.escape(error) if error else ""
        if variant in ("classic", "email", "sandboxed"):
            body += CLASSIC.format(variant=variant, token=token,
                                   user_type='type="email"' if variant == "email" else "")
        elif variant == "scripted":
            body += SCRIPTED.format(token=json.dumps(token))
        elif variant == "two-page":
            body += TWO_PAGE_USER.format(token=token)
        elif variant == "formless":
            body += FORMLESS.format(token=json.dumps(token))
        elif variant == "spa":
            body += SPA.format(token=json.dumps(token))
        else:
            body += SAME_PAGE.format(token=token)
        self.send_page(status, page("Demo service: " + variant, body), cookie,
                       sandboxed=variant == "sandboxed")

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path in ("/", "/login"):
            self.send_page(200, FORM)
        elif path == "/plain":
            items = "".join('<li><a href="/%s/login">%s</a></li>' % (v, v) for v in VARIANTS)
            self.send_page(200, page("Demo service", PLAIN.format(items=items)))
        elif path == "/two-page/password":
            sid, session = self.session()
            if not session or not session["user"]:
                self.redirect("/two-page/login")
            else:
                self.send_page(200, page("Demo service: two-page", TWO_PAGE_PASSWORD.format(
                    user=html.escape(session["user"]), token=session["token"])))
        elif path.endswith("/login") and path[1:-6] in VARIANTS:
            self.login_page(path[1:-6])
        else:
            self.send_page(404, page("Not found", ""))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("ascii", "replace")
        path = self.path.split("?", 1)[0]
        if path == "/login":
            self.plain_login(body)
            return
        sid, session = self.session()
        if path == "/spa/session":
            try:
                fields = json.loads(body)
            except ValueError:
                fields = None
            fields = fields if isinstance(fields, dict) else {}
            token = self.headers.get("X-Token", "")
        else:
            fields = {k: v[0] for k, v in self.form_fields(body).items()}
            token = fields.get("token", "")
        user = fields.get("user", session["user"] if session else "") or ""
        password = fields.get("pass", "")
        if not isinstance(user, str) or not isinstance(password, str):
            user, password = "", ""
        if not session:
            reason = "no-session-cookie"
        elif not secrets.compare_digest(token.encode(), session["token"].encode()):
            reason = "bad-token"
        elif path in ("/two-page/user", "/same-page/lookup"):
            reason = None if user in self.accounts else "unknown-user"
        elif self.accounts.get(user) != password:
            reason = "wrong-password"
        else:
            reason = None
        self.log_post(path, reason, user)
        self.answer_post(path, reason, user, session)

    def answer_post(self, path, reason, user, session):
        variant = path.split("/")[1]
        if path == "/two-page/user" and not reason:
            session["user"] = user
            self.redirect("/two-page/password")
        elif path == "/same-page/lookup" or path == "/spa/session":
            self.send_page(403 if reason else 200, json.dumps({"ok": not reason}),
                           content_type="application/json")
        elif not reason:
            self.send_page(200, welcome(user))
        elif path == "/two-page/password" and session and session["user"]:
            self.send_page(403, page("Demo service: two-page",
                                     '<p id="error">Wrong password.</p>' +
                                     TWO_PAGE_PASSWORD.format(user=html.escape(session["user"]),
                                                              token=session["token"])))
        elif variant in VARIANTS:
            self.login_page(variant, "Wrong user name or password.", 403)
        else:
            self.send_page(404, page("Not found", ""))

    def log_post(self, path, reason, user):
        outcome = "accepted" if not reason else "refused " + reason
        with self.lock:
            print("POST %s %s user=%s" % (path, outcome, json.dumps(user)), flush=True)

    def plain_login(self, body):
        fields = self.form_fields(body)
        user = fields.get("user", [""])[0]
        password = fields.get("pass", [""])[0]
        self.remember(user, password, body)
        self.log_post("/login", None if self.accounts.get(user) == password else "wrong-password",
                      user)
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
    parser.add_argument("--port", type=int, default=8787, help="0 takes any free port")
    parser.add_argument("--record", help="file that receives every login as a JSON line")
    parser.add_argument("--account", action="append", default=[],
                        help="USER:PASSWORD that logs in (default demo:demo)")
    args = parser.parse_args()
    Handler.accounts = dict(a.split(":", 1) for a in (args.account or ["demo:demo"]))
    Handler.record = args.record
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("Demo service on http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
