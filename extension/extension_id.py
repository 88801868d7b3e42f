#!/usr/bin/env python3
"""Prints the Chromium extension ID that the "key" of a manifest pins: the first 32 hex digits
of the SHA-256 of the public key, each digit 0-f written as a letter a-p."""
import base64
import hashlib
import json
import sys


def extension_id(manifest_path):
    with open(manifest_path, encoding="utf-8") as manifest:
        key = base64.b64decode(json.load(manifest)["key"])
    return "".join(chr(ord("a") + int(digit, 16)) for digit in hashlib.sha256(key).hexdigest()[:32])


if __name__ == "__main__":
    print(extension_id(sys.argv[1]))
