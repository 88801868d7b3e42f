#!/usr/bin/env python3
"""A local update server for Keyfarer, for trying the script-set update out and for its tests.

  update_server.py make FOLDER --kfarc PATH [--scriptset DIR] [--version CODE]
                              [--sign SECRET_KEY_FILE]
      lays out FOLDER as the update server publishes it: "vers.txt", whose first line is the
      version code, "data.idx", the script set archived by kfarc with that version code in
      the template's marker line, and with --sign its signature "data.idx.minisig", made by
      the minisign tool with that secret key (the program takes no unsigned script set, and
      none whose code does not sort after the installed set's: codes must increase)
  update_server.py serve FOLDER [--port N] [--port-file FILE] [--log FILE]
      serves FOLDER over HTTP on 127.0.0.1; with --port 0 (the default) any free port is
      taken; the port is written to FILE once the server listens; the path of every request
      is appended to the log

Start the program with KEYFARER_UPDATE_BASE=http://127.0.0.1:PORT/ to use it, and with
KEYFARER_UPDATE_KEY set to the base64 line of the public key file when the signing key is
not the maker's.
"""
import argparse
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

PROGRAM_KEY = "517204938"
ENTRIES = ["signup.tpl", "kfconnect.css", "kfconnect.svg"]
DEFAULT_SCRIPTSET = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                 "..", "..", "data", "scriptset")


def make(args):
    if not re.fullmatch(r"[^\r\n]{3}", args.version):
        sys.exit("the version code must be three characters")
    os.makedirs(args.folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in ENTRIES:
            shutil.copy(os.path.join(args.scriptset, name), work)
        template = os.path.join(work, "signup.tpl")
        with open(template, "rb") as f:
            text = f.read()
        text = re.sub(rb"###...", b"###" + args.version.encode("latin-1"), text, count=1)
        with open(template, "wb") as f:
            f.write(text)
        archive = os.path.abspath(os.path.join(args.folder, "data.idx"))
        if os.path.exists(archive):
            os.remove(archive)
        kfarc = os.path.abspath(args.kfarc)
        subprocess.run([kfarc, "create", "--method", "LH5", "--key", PROGRAM_KEY, archive]
                       + ENTRIES, cwd=work, check=True)
    signature = archive + ".minisig"
    if os.path.exists(signature):
        os.remove(signature)
    if args.sign:
        subprocess.run(["minisign", "-S", "-s", args.sign, "-m", archive, "-x", signature],
                       stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(args.folder, "vers.txt"), "wb") as f:
        f.write(args.version.encode("latin-1") + b"\r\n")
    print("Update folder %s: version %s, %s" % (args.folder, args.version,
                                                 "signed" if args.sign else "unsigned"))


class LoggingHandler(SimpleHTTPRequestHandler):
    log_file = None

    def do_GET(self):
        if self.log_file:
            with open(self.log_file, "a") as f:
                f.write(self.path + "\n")
        super().do_GET()

    def log_message(self, format, *args):
        pass


def exit_with_parent():
    """Ends the server when whoever started it is gone, so no server outlives its test."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def serve(args):
    threading.Thread(target=exit_with_parent, daemon=True).start()
    LoggingHandler.log_file = args.log
    handler = functools.partial(LoggingHandler, directory=args.folder)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    port = server.server_address[1]
    if args.port_file:
        partial = args.port_file + ".part"
        with open(partial, "w") as f:
            f.write("%d\n" % port)
        os.replace(partial, args.port_file)
    print("Serving %s on http://127.0.0.1:%d/" % (args.folder, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


def main():
    parser = argparse.ArgumentParser(description="A local update server for Keyfarer.")
    commands = parser.add_subparsers(dest="command", required=True)
    m = commands.add_parser("make", help="lay out an update folder")
    m.add_argument("folder")
    m.add_argument("--kfarc", required=True, help="path of the kfarc tool")
    m.add_argument("--scriptset", default=DEFAULT_SCRIPTSET, help="the script set's sources")
    m.add_argument("--version", default="002", help="three-character version code")
    m.add_argument("--sign", metavar="SECRET_KEY_FILE",
                   help="sign data.idx with this minisign secret key")
    s = commands.add_parser("serve", help="serve an update folder")
    s.add_argument("folder")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--port-file")
    s.add_argument("--log")
    args = parser.parse_args()
    make(args) if args.command == "make" else serve(args)


if __name__ == "__main__":
    main()
