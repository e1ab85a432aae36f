#!/usr/bin/env python3
"""Takes the tracker modules of the Debian packages that a list names into
the peer comparison.

  debian_modules.py --list debian_modules.txt --cache DIR --xm-render PATH
                    --peer-cache DIR [--jobs N]

Each package is downloaded once with `apt-get download` into DIR/debs and
its modules are extracted into DIR/modules as PACKAGE__FILE; then
peer_compare.py compares them with the check the list gives. Exit status
77 (skipped) when a package cannot be had (no network, no such package).
"""
import argparse
import fnmatch
import glob
import io
import os
import subprocess
import sys
import tarfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def read_list(path):
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 3:
                raise SystemExit(f"{path}:{number}: want 'PACKAGE PATTERN CHECK'")
            entries.append(tuple(words))
    return entries


def package_file(debs, package):
    """The package's .deb in the cache, downloaded when missing; None when
    apt-get cannot get it."""
    found = glob.glob(os.path.join(debs, f"{package}_*.deb"))
    if found:
        return sorted(found)[-1]
    result = subprocess.run(["apt-get", "download", "-q", package], cwd=debs, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=600, check=False)
    found = glob.glob(os.path.join(debs, f"{package}_*.deb"))
    if result.returncode != 0 or not found:
        print(f"debian modules: apt-get download {package} failed: {result.stderr.strip()}")
        return None
    return sorted(found)[-1]


def extract(deb, package, pattern, out):
    """The package's files matching `pattern`, copied into `out`."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], stdin=subprocess.DEVNULL,
                          capture_output=True, check=True).stdout
    names = []
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar.getmembers():
            path = member.name.lstrip("./")
            if member.isfile() and fnmatch.fnmatch(path, pattern):
                name = f"{package}__{os.path.basename(path)}"
                with tar.extractfile(member) as src, open(os.path.join(out, name), "wb") as dst:
                    dst.write(src.read())
                names.append(name)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--xm-render", required=True)
    parser.add_argument("--peer-cache", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    debs = os.path.join(args.cache, "debs")
    out = os.path.join(args.cache, "modules")
    os.makedirs(debs, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    lines = []
    for package, pattern, check in read_list(args.list):
        deb = package_file(debs, package)
        if deb is None:
            return SKIP
        names = extract(deb, package, pattern, out)
        if not names:
            print(f"debian modules: {package} holds nothing like {pattern}")
            return 1
        lines += [f"{name} {check}" for name in sorted(names)]
    manifest = os.path.join(out, os.path.splitext(os.path.basename(args.list))[0] + ".checks.txt")
    with open(manifest, "w") as f:
        f.write("\n".join(lines) + "\n")
    return subprocess.run([sys.executable, os.path.join(HERE, "peer_compare.py"), "--xm-render", args.xm_render,
                           "--cache", args.peer_cache, "--jobs", str(args.jobs), "--manifest", manifest],
                          stdin=subprocess.DEVNULL, check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
