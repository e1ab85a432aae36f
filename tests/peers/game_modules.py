#!/usr/bin/env python3
"""Takes the tracker modules of Debian's game packages for the peer comparison.

Reads game_modules.txt (PACKAGE EXTENSION... a line), fetches each package
with `apt-get download` into a cache folder (once per machine), unpacks the
module files of the named kinds into OUT and writes OUT/checks.txt, every
module with the check "peers". Exit 77 (skipped) when a package cannot be
fetched (no package lists, no network) and none is cached.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def read_list(path):
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) < 2:
                raise SystemExit(f"{path}:{number}: want 'PACKAGE EXTENSION...'")
            entries.append((words[0], [e.lower() for e in words[1:]]))
    return entries


def cached_package(cache, package):
    found = sorted(glob.glob(os.path.join(cache, f"{package}_*.deb")))
    return found[-1] if found else None


def fetch(cache, package):
    deb = cached_package(cache, package)
    if deb is not None:
        return deb
    result = subprocess.run(["apt-get", "download", package], cwd=cache, capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=600, check=False)
    if result.returncode != 0:
        print(f"cannot fetch {package}: {result.stderr.strip()}")
        return None
    return cached_package(cache, package)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=os.path.join(here, "game_modules.txt"))
    parser.add_argument("--cache", default=os.path.join(
        os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "molten-glass", "debian-games"))
    parser.add_argument("out")
    args = parser.parse_args()
    if shutil.which("apt-get") is None or shutil.which("dpkg-deb") is None:
        print("game modules skipped: apt-get and dpkg-deb are needed")
        return SKIP
    os.makedirs(args.cache, exist_ok=True)
    os.makedirs(args.out, exist_ok=True)
    lines = []
    missing = []
    for package, extensions in read_list(args.list):
        deb = fetch(args.cache, package)
        if deb is None:
            missing.append(package)
            continue
        with tempfile.TemporaryDirectory(dir=args.out) as work:
            subprocess.run(["dpkg-deb", "-x", deb, work], check=True)
            for root, _, files in os.walk(work):
                for name in sorted(files):
                    if name.rsplit(".", 1)[-1].lower() not in extensions:
                        continue
                    target = f"{package}__{name}"
                    shutil.copyfile(os.path.join(root, name), os.path.join(args.out, target))
                    lines.append(f"{target} peers\n")
    if not lines:
        print(f"game modules skipped: no package could be fetched ({', '.join(missing)})")
        return SKIP
    with open(os.path.join(args.out, "checks.txt"), "w") as f:
        f.write("# Written by game_modules.py: module and check, one a line.\n")
        f.writelines(sorted(lines))
    print(f"game modules: {len(lines)} modules in {args.out}"
          + (f"; not fetched: {', '.join(missing)}" if missing else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
