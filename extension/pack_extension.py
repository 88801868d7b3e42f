#!/usr/bin/env python3
"""Packs the extension folder into a CRX with Chromium and the repository's key.

pack_extension.py CHROMIUM KEY OUTPUT FILE...: copies the files into a folder of their own
beside OUTPUT (Chromium writes the package beside the folder it packs) and packs it there."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    chromium, key, output, *files = sys.argv[1:]
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(output))) as work:
        folder = os.path.join(work, "keyfarer")
        os.mkdir(folder)
        for name in files:
            shutil.copy(name, folder)
        run = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--user-data-dir=" + os.path.join(work, "profile"),
             "--pack-extension=" + folder, "--pack-extension-key=" + os.path.abspath(key)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        package = folder + ".crx"
        if not os.path.exists(package):
            sys.stderr.write("Chromium made no package:\n" + run.stdout)
            return 1
        shutil.move(package, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
