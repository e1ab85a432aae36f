#!/usr/bin/env python3
"""Plays modules with xm-render and with the peers (xmp, openmpt123) and
compares what comes out.

  peer_compare.py --xm-render PATH --cache DIR MODULE.xm [MODULE.xm ...]
  peer_compare.py --xm-render PATH --cache DIR --manifest FOLDER/checks.txt

A module given by name gets the "peers" check. A manifest names one module
per line, relative to its folder, with its check:

  song-end-jump-back.xm   peers
  key-off-envelope.xm     left-follows-right

Checks:
  peers               our length within 0.2 s of at least one peer's, and our
                      loudness over time (RMS of 50 ms windows, both channels)
                      correlating at 0.98 or better with at least one peer's.
  left-follows-right  for self-checking modules that play the same music on a
                      left and a right channel when the player is right: the
                      two channels' loudness over time differ by at most 10 %
                      of their level. The peers' results are shown beside ours.
  peers-agreement     as "peers" for a real module the peers play differently
                      themselves: the loudness needs to correlate only as well
                      as the peers correlate with each other (less a margin of
                      0.03), when that is below 0.98.
  peers-pitch         as "peers", and for modules that play one tone at a time
                      the pitch over time (from the zero crossings of each
                      50 ms window) within 1.5 % of at least one peer's in 90 %
                      of the windows where both sound (below 4 kHz).

The peers are black boxes: their rendering is cached by the module's bytes
and the peer's version. Exit status 0 when every module passes, 1 when one
fails, 77 (skipped) when a peer is not installed.
"""
import argparse
import array
import concurrent.futures
import hashlib
import json
import math
import operator
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 48000
WINDOW = RATE // 20  # 50 ms
LENGTH_TOLERANCE = 0.2  # seconds
MIN_CORRELATION = 0.98
MAX_CHANNEL_DIFFERENCE = 0.10
PITCH_TOLERANCE = 0.015  # relative
MIN_PITCH_AGREEMENT = 0.90
MAX_PITCH = 4000  # Hz
AGREEMENT_MARGIN = 0.03
PEER_TIMEOUT = 600  # seconds per rendering
ANALYSIS_VERSION = 1  # bump when the cached figures change meaning
SKIP = 77


def window_pitch(mono):
    """The frequency in Hz of one window from its rising zero crossings
    (interpolated between samples): 0 with fewer than three."""
    crossings = []
    for i in range(1, len(mono)):
        a, b = mono[i - 1], mono[i]
        if a < 0 <= b:
            crossings.append(i - 1 + a / (a - b))
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def envelopes(path, pitch=False):
    """Length in seconds and RMS per 50 ms window of a 16-bit stereo WAV:
    (seconds, both, left, right), with `pitch` also each window's frequency."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise ValueError(f"{path}: not 16-bit stereo")
        frames = w.getnframes()
        data = array.array("h", w.readframes(frames))
    if sys.byteorder != "little":
        data.byteswap()
    both, left, right, pitches = [], [], [], []
    step = 2 * WINDOW
    for start in range(0, len(data) - step + 1, step):
        l = data[start:start + step:2]
        r = data[start + 1:start + step:2]
        sl = sum(map(operator.mul, l, l))
        sr = sum(map(operator.mul, r, r))
        both.append(math.sqrt((sl + sr) / step))
        left.append(math.sqrt(sl / WINDOW))
        right.append(math.sqrt(sr / WINDOW))
        if pitch:
            pitches.append(window_pitch(list(map(operator.add, l, r))))
    figures = {"seconds": frames / RATE, "both": both, "left": left, "right": right}
    if pitch:
        figures["pitch"] = pitches
    return figures


def pitch_agreement(ours, theirs):
    """The share of the windows where both sound (above 5 % of their
    loudest) whose pitches lie within PITCH_TOLERANCE of each other."""
    n = min(len(ours["pitch"]), len(theirs["pitch"]))
    floor_ours = 0.05 * max(ours["both"][:n], default=0)
    floor_theirs = 0.05 * max(theirs["both"][:n], default=0)
    voiced = agreed = 0
    for i in range(n):
        if ours["both"][i] <= floor_ours or theirs["both"][i] <= floor_theirs:
            continue
        a, b = ours["pitch"][i], theirs["pitch"][i]
        # Above MAX_PITCH the crossings of a 48 kHz rendering say little.
        if a > MAX_PITCH or b > MAX_PITCH:
            continue
        voiced += 1
        # Too low for three crossings in a window: both, or it differs.
        if a == b == 0 or (a > 0 and b > 0 and abs(a - b) <= PITCH_TOLERANCE * b):
            agreed += 1
    return agreed / voiced if voiced else 1.0


def correlation(a, b):
    """Pearson correlation over the common start of two series. Two flat
    series (no variation to correlate) count as 1 when equally flat."""
    n = min(len(a), len(b))
    if n == 0:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    flat_a = va <= 1e-9 * max(ma * ma * n, 1.0)
    flat_b = vb <= 1e-9 * max(mb * mb * n, 1.0)
    if flat_a or flat_b:
        return 1.0 if flat_a and flat_b else 0.0
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    return cov / math.sqrt(va * vb)


def channel_difference(left, right):
    """How far the left channel's loudness strays from the right's: RMS of
    the difference over RMS of the level (0 when equal)."""
    n = min(len(left), len(right))
    diff = sum((left[i] - right[i]) ** 2 for i in range(n))
    level = sum((left[i] ** 2 + right[i] ** 2) / 2 for i in range(n))
    if level == 0:
        return 0.0
    return math.sqrt(diff / level)


def run(command, timeout=PEER_TIMEOUT):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def openmpt_duration(module):
    """The song length openmpt123 reports (its rendering adds a short tail)."""
    text = run(["openmpt123", "--info", "--", module])
    match = re.search(r"Duration\.*:\s*(?:(\d+):)?(\d+):(\d+(?:\.\d+)?)", text)
    if match is None:
        raise RuntimeError(f"openmpt123 --info gave no duration for {module}")
    hours = int(match.group(1) or 0)
    return hours * 3600 + int(match.group(2)) * 60 + float(match.group(3))


PEERS = {
    "xmp": {
        "version": ["xmp", "--version"],
        "render": lambda module, out: ["xmp", "--norc", "--nocmd", "--quiet", "-f", "48000", "-b",
                                       "16", "-i", "linear", "-o", out, "--", module],
    },
    "openmpt123": {
        "version": ["openmpt123", "--short-version"],
        "render": lambda module, out: ["openmpt123", "--quiet", "--batch", "--no-float",
                                       "--samplerate", "48000", "--channels", "2", "--force",
                                       "-o", out, "--", module],
        "length": openmpt_duration,
    },
}


def peer_versions():
    versions = {}
    for name, peer in PEERS.items():
        if shutil.which(peer["version"][0]) is None:
            return None, name
        versions[name] = run(peer["version"], timeout=60).strip()
    return versions, None


def peer_figures(name, version, module, cache, pitch=False):
    with open(module, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    kind = "\npitch" if pitch else ""
    key = hashlib.sha256(f"{name}\n{version}\n{ANALYSIS_VERSION}\n{digest}{kind}".encode()).hexdigest()
    cached = os.path.join(cache, f"{key[:32]}.{name}.json")
    if os.path.exists(cached):
        with open(cached) as f:
            return json.load(f)
    peer = PEERS[name]
    with tempfile.TemporaryDirectory(dir=cache) as work:
        out = os.path.join(work, "peer.wav")
        run(peer["render"](module, out))
        figures = envelopes(out, pitch)
    if "length" in peer:
        figures["seconds"] = peer["length"](module)
    temporary = cached + ".part"
    with open(temporary, "w") as f:
        json.dump(figures, f)
    os.replace(temporary, cached)
    return figures


def our_figures(xm_render, module, cache, seconds, pitch=False):
    with tempfile.TemporaryDirectory(dir=cache) as work:
        out = os.path.join(work, "ours.wav")
        run([xm_render, module, out, "--loops", "1", "--seconds", f"{seconds:.0f}"])
        return envelopes(out, pitch)


def check_module(xm_render, cache, versions, module, check):
    """One module's verdict: (passed, report line)."""
    name = os.path.basename(module)
    if check not in ("peers", "left-follows-right", "peers-pitch", "peers-agreement"):
        return False, f"FAIL {name}: unknown check '{check}'"
    pitch = check == "peers-pitch"
    agreement = check == "peers-agreement"
    if pitch or agreement:
        check = "peers"
    peers, problems = {}, []
    for p in PEERS:
        try:
            peers[p] = peer_figures(p, versions[p], module, cache, pitch)
        except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
            problems.append(f"{p}: {error}")
    if check == "peers" and not peers:
        return False, f"FAIL {name}: no peer played it ({'; '.join(problems)})"
    try:
        # Beyond the longer peer by a margin: a song that never ends stays short.
        cap = min(1800, max([f["seconds"] for f in peers.values()] + [60]) + 30)
        ours = our_figures(xm_render, module, cache, cap, pitch)
    except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
        return False, f"FAIL {name}: {error}"

    lengths = " ".join(f"{p} {f['seconds']:.2f} s" for p, f in peers.items())
    unplayed = f"; not played by {'; '.join(problems)}" if problems else ""
    if check == "peers":
        length_ok = any(abs(ours["seconds"] - f["seconds"]) <= LENGTH_TOLERANCE for f in peers.values())
        correlations = {p: correlation(ours["both"], f["both"]) for p, f in peers.items()}
        wanted = MIN_CORRELATION
        if agreement and len(peers) == 2:
            first, second = peers.values()
            mutual = correlation(first["both"], second["both"])
            wanted = min(MIN_CORRELATION, mutual - AGREEMENT_MARGIN)
        loudness_ok = any(c >= wanted for c in correlations.values())
        shown = " ".join(f"{p} {c:.3f}" for p, c in correlations.items())
        if agreement and wanted < MIN_CORRELATION:
            shown += f" (peers with each other {wanted + AGREEMENT_MARGIN:.3f})"

        pitch_ok, pitch_shown = True, ""
        if pitch:
            agreements = {p: pitch_agreement(ours, f) for p, f in peers.items()}
            pitch_ok = any(a >= MIN_PITCH_AGREEMENT for a in agreements.values())
            pitch_shown = "; pitch agrees in " + " ".join(f"{p} {a:.2f}" for p, a in agreements.items())
        passed = length_ok and loudness_ok and pitch_ok
        why = []
        if not length_ok:
            why.append(f"length off by more than {LENGTH_TOLERANCE} s from every peer")
        if not loudness_ok:
            why.append(f"loudness correlates below {wanted:.3f} with every peer")
        if not pitch_ok:
            why.append(f"pitch agrees in fewer than {MIN_PITCH_AGREEMENT:.0%} of the windows with every peer")
        line = (f"{'ok  ' if passed else 'FAIL'} {name}: ours {ours['seconds']:.2f} s, {lengths}; "
                f"loudness correlation {shown}{pitch_shown}" + (f" ({'; '.join(why)})" if why else "") + unplayed)
        return passed, line
    our_difference = channel_difference(ours["left"], ours["right"])
    shown = " ".join(f"{p} {channel_difference(f['left'], f['right']):.3f}" for p, f in peers.items())
    passed = our_difference <= MAX_CHANNEL_DIFFERENCE
    line = (f"{'ok  ' if passed else 'FAIL'} {name}: left/right difference ours "
            f"{our_difference:.3f} (at most {MAX_CHANNEL_DIFFERENCE}), {shown}; "
            f"ours {ours['seconds']:.2f} s, {lengths}{unplayed}")
    return passed, line


def read_manifest(path):
    folder = os.path.dirname(os.path.abspath(path))
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                raise SystemExit(f"{path}:{number}: want 'MODULE CHECK'")
            entries.append((os.path.join(folder, words[0]), words[1]))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--xm-render", required=True)
    parser.add_argument("--cache", required=True, help="folder for the peers' figures")
    parser.add_argument("--manifest", help="checks.txt of a folder of built modules")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("modules", nargs="*")
    args = parser.parse_args()

    versions, missing = peer_versions()
    if versions is None:
        print(f"peer comparison skipped: {missing} is not installed (scripts/setup installs it)")
        return SKIP
    entries = [(m, "peers") for m in args.modules]
    if args.manifest:
        entries += read_manifest(args.manifest)
    if not entries:
        print("no modules to compare")
        return 1
    os.makedirs(args.cache, exist_ok=True)

    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(check_module, args.xm_render, args.cache, versions, m, c)
                   for m, c in entries]
        results = [f.result() for f in futures]
    for _, line in results:
        print(line)
    failed = sum(1 for passed, _ in results if not passed)
    print(f"{len(results) - failed} of {len(results)} modules pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
