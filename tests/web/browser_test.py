#!/usr/bin/env python3
"""The web pages in headless Chromium, against the Linux build:

- the test mode (index.html?seed=N&frames=LIST) gives exactly the text of
  `molten-glass-capture --seed N --frames LIST --hash`, for frames in all
  six scenes, and leaves the last frame on the canvas the right way up,
  pixel for pixel the capture's PNG;
- after the start click the music the worklet played equals the capture
  tool's --audio rendering sample for sample over its first seconds, and a
  screenshot of the running show has the intro's panel at the top;
- with the CPU slowed down the show still yields: the picture moves and the
  music plays on (how well it keeps up with real time is printed);
- the pages also run opened as files;
- player.html plays modules of the test data: the title and file name (and
  in the tab), the time against the length and the seek bar, a header cell
  per channel with its meter over the channel's column and mute by a click,
  the pattern view around the row heard in each format's notation and in
  tracker colours with its pattern number, never scrolling sideways (the
  channels that do not fit behind a button), icons drawn without fonts,
  instruments and samples, next order, pause, a 375 px phone width;
- its keys (part player-keys) are xm-play's whatever has focus (the seek
  bar after a click, a button), '?' lists them, solo, all heard, volume
  and repeat; the media session takes play, pause, next and previous; the
  drop box is reached with Tab and opens the file chooser with Enter; a
  playlist shows each entry's title and length, skips a refused file
  (named, with the loader's reason) and goes on at each end; ?module= from
  a file explained.

Prints the frame rate the running page reached (not a pass/fail figure).

usage: browser_test.py --pages build-web --capture PATH --testdata DIR [--out DIR]
                       [--parts test-mode,running,player,player-keys]
"""

import argparse
import base64
import os
import struct
import subprocess
import sys
import tempfile
import re
import time
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

# Frames inside all six scenes (intro, ripple grid, cube, starfield, tunnel,
# finale), from the golden frames of the script test.
SCENE_FRAMES = "0,296,700,1600,2826,3000,3300,3600,5000,5600,6200,6339,7000"
SEED = 42
# A second seed, a few early frames and a range.
OTHER_SEED, OTHER_FRAMES = 3141592653, "0-2,150"
AUDIO_SECONDS = 4
VIEW_WIDTH, VIEW_HEIGHT = 640, 480
# Small modules of each format, served as /regressions/.
REGRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "regressions")

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def read_png_rgb(data):
    """8-bit RGB or RGBA, non-interlaced PNG -> (width, height, rows of RGB bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if channels == 4:
            rows.append(bytes(v for i, v in enumerate(line) if i % 4 != 3))
        else:
            rows.append(bytes(line))
    return width, height, rows


def new_page(browser, url):
    page = browser.open_page("about:blank")
    page.send("Emulation.setDeviceMetricsOverride", {"width": VIEW_WIDTH, "height": VIEW_HEIGHT,
                                                     "deviceScaleFactor": 1, "mobile": False})
    page.send("Page.navigate", {"url": url})
    return page


def start_capture(capture, seed, frames, extra):
    return subprocess.Popen([capture, "--seed", str(seed), "--frames", frames] + extra,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish_capture(process, what):
    out, err = process.communicate(timeout=600)
    if process.returncode != 0:
        raise RuntimeError("molten-glass-capture (%s) failed: %s" % (what, err))
    return out


def test_mode(browser, base, capture, out):
    png_dir = os.path.join(out, "capture-frames")
    os.makedirs(png_dir, exist_ok=True)
    last = SCENE_FRAMES.split(",")[-1]
    native = start_capture(capture, SEED, SCENE_FRAMES, ["--hash"])
    native_png = start_capture(capture, SEED, last, ["--out", png_dir])
    native_other = start_capture(capture, OTHER_SEED, OTHER_FRAMES, ["--hash"])

    started = time.monotonic()
    page = new_page(browser, "%s/index.html?seed=%d&frames=%s" % (base, SEED, SCENE_FRAMES))
    web = page.wait_for("window.captureResult", timeout=600, interval=0.5)
    seconds = time.monotonic() - started
    expected = finish_capture(native, "hashes")
    check(web == expected and expected.count("\n") == len(SCENE_FRAMES.split(",")),
          "test mode: seed %d, frames %s hash as the capture does (%.1f s)"
          % (SEED, SCENE_FRAMES, seconds))
    if web != expected:
        print("  page:\n" + web + "  capture:\n" + expected)

    time.sleep(0.3)
    shot = page.screenshot()
    with open(os.path.join(out, "test-mode-frame-%s.png" % last), "wb") as f:
        f.write(shot)
    finish_capture(native_png, "png")
    with open(os.path.join(png_dir, "frame-%06d.png" % int(last)), "rb") as f:
        reference = read_png_rgb(f.read())
    picture = read_png_rgb(shot)
    check(picture == reference,
          "test mode: the last frame on the canvas equals the capture's PNG of frame %s" % last)
    page.send("Page.close")

    page = new_page(browser, "%s/index.html?seed=%d&frames=%s" % (base, OTHER_SEED, OTHER_FRAMES))
    web = page.wait_for("window.captureResult", timeout=120)
    check(web == finish_capture(native_other, "other seed"),
          "test mode: seed %d, frames %s as the capture" % (OTHER_SEED, OTHER_FRAMES))
    page.send("Page.close")

    page = new_page(browser, "%s/index.html?seed=x&frames=1" % base)
    web = page.wait_for("window.captureResult", timeout=60)
    check(web.startswith("error: bad seed") and page.evaluate("window.captureOk") is False,
          "test mode: a bad seed is reported, not run")
    page.send("Page.close")


def slow_machine(browser, base):
    """With the CPU slowed down sixfold every frame takes longer than the
    pacing target and never sleeps; the page must still give the browser
    and the render thread their turns: the picture moves, the music plays
    on, Escape still ends it."""
    page = new_page(browser, "%s/index.html" % base)
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.send("Emulation.setCPUThrottlingRate", {"rate": 6})
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    page.wait_for("window.showStats.started > 0", timeout=60)
    time.sleep(2)
    probe = "[window.showStats.presented, MG.audio.played, performance.now()]"
    first = page.evaluate(probe)
    time.sleep(3)
    later = page.evaluate(probe)
    seconds = (later[2] - first[2]) / 1000
    fps = (later[0] - first[0]) / seconds
    share = (later[1] - first[1]) / (seconds * 48000)
    # How much of real time the music kept up with is a figure of this
    # machine, printed; that both moved on is the check.
    check(later[0] > first[0] and later[1] > first[1],
          "slow machine: %.0f frames per second%s, the music played %.0f%% of real time"
          % (fps, "" if fps < 110 else " (frames within the pacing target: not a slow run)",
             100 * share))
    page.key("Escape", "Escape", 27)
    check(page.wait_for("window.showEnded === true", timeout=30),
          "slow machine: Escape ends the show")
    page.send("Page.close")


def from_file(browser, pages):
    """The pages need no server: opened as files they run and sound."""
    url = "file://" + os.path.abspath(os.path.join(pages, "index.html"))
    page = new_page(browser, url + "?seed=%d&frames=0,296" % SEED)
    web = page.wait_for("window.captureResult", timeout=120)
    page.send("Page.close")
    page = new_page(browser, url)
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    played = page.wait_for("MG.audio.played > 48000 && MG.audio.played", timeout=60)
    page.send("Page.close")
    check(web.count("\n") == 2 and played > 0,
          "from a file: the test mode runs and the show plays its music")


def running_show(browser, base, capture, out):
    wav_path = os.path.join(out, "capture-audio.wav")
    frames = AUDIO_SECONDS * 120
    native = start_capture(capture, SEED, "0-%d" % (frames - 1), ["--audio", wav_path])

    page = new_page(browser, "%s/index.html?record=%d" % (base, AUDIO_SECONDS))
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    page.wait_for("window.showStats.started > 0", timeout=60)
    # Until the worklet has played what is compared, however slow the machine.
    page.wait_for("MG.audio.played >= %d" % (AUDIO_SECONDS * 48000 + 4800), timeout=120,
                  interval=0.25)
    stats = page.evaluate("[window.showStats.presented, performance.now() - window.showStats.started,"
                          " MG.audio.played, MG.audio.underruns]")
    shot = page.screenshot()
    with open(os.path.join(out, "running-show.png"), "wb") as f:
        f.write(shot)
    presented, elapsed_ms, played, underruns = stats
    print("      running page: %d frames in %.2f s = %.1f frames per second; "
          "%d audio frames played, %d frames of underrun"
          % (presented, elapsed_ms / 1000, presented * 1000 / elapsed_ms, played, underruns))

    # The worklet's copy of what it played, as little-endian 16-bit bytes.
    recorded = page.evaluate("""MG.readRecording().then(function (m) {
        if (!m || !m.recording) return null;
        var bytes = new Uint8Array(m.recording.buffer, m.recording.byteOffset, m.recording.byteLength);
        var parts = [];
        for (var i = 0; i < bytes.length; i += 32768)
          parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 32768)));
        return btoa(parts.join(''));
      })""", timeout=60)
    finish_capture(native, "audio")
    with wave.open(wav_path, "rb") as w:
        reference = w.readframes(w.getnframes())
    music = base64.b64decode(recorded) if recorded else b""
    with wave.open(os.path.join(out, "page-audio.wav"), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(music)
    wanted = AUDIO_SECONDS * 48000 * 4
    same = len(music) >= wanted and music[:wanted] == reference[:wanted]
    if not same and music:
        first = next((i for i in range(min(len(music), len(reference))) if music[i] != reference[i]),
                     None)
        print("      recorded %d bytes; first difference at byte %s" % (len(music), first))
    check(same and any(reference[:wanted]),
          "running page: the first %d s the worklet played equal the capture's --audio sample "
          "for sample" % AUDIO_SECONDS)

    # The intro's text panel is at the top of the picture.
    width, height, rows = read_png_rgb(shot)
    band = height // 5

    def brightness(selected):
        return sum(sum(row) for row in selected) / (len(selected) * width * 3)

    top, bottom = brightness(rows[:band]), brightness(rows[-band:])
    check(top > 3 * bottom and top > 8,
          "running page: the screenshot is the right way up (top band %.1f, bottom band %.1f)"
          % (top, bottom))

    page.key("Escape", "Escape", 27)
    ended = page.wait_for("window.showEnded === true", timeout=30)
    check(ended, "running page: Escape ends the show")
    page.send("Page.close")


# Each format's cells as its tracker writes them (mgm_format_cell).
CELLS = {
    "xm": r"(?:[A-G][-#][0-7]|===|\.\.\.) (?:[0-9A-F]{2}|\.\.) (?:[0-9A-F]{2}|[-+DUSVPLRM][0-9A-F]|\.\.) "
          r"(?:[0-9A-Z][0-9A-F]{2}|\.\.\.)",
    "mod": r"(?:[A-G][-#][0-9]|---) [0-9A-F]{2} [0-9A-F]{3}",
    "s3m": r"(?:[A-G][-#][0-9]|\^\^\^|\.\.\.) (?:\d\d|\.\.) (?:\d\d|\.\.) (?:[A-Z][0-9A-F]{2}|\.\.\.)",
    "it": r"(?:[A-G][-#][0-9]|===|\^\^\^|~~~|\.\.\.) (?:\d\d|\.\.) (?:[a-hpv]\d\d|\.\.\.) [A-Z.][0-9A-F]{2}",
}
IT_MESSAGE = "made in python\nsecond line"


def it_with_message():
    """An Impulse Tracker module of one pattern (C-5 of sample 1 on channel
    1, a note off) with a song message of two lines."""
    message = IT_MESSAGE.replace("\n", "\r").encode() + b"\0"
    header = bytearray(b"IMPM" + b"python it".ljust(26, b"\0") + bytes(2))
    header += bytes([2, 0, 0, 0, 1, 0, 1, 0, 0x14, 2, 0x14, 2, 9, 0, 1, 0])
    header += bytes([128, 48, 6, 125, 128, 0]) + len(message).to_bytes(2, "little")
    message_at = 0xC0 + 2 + 8
    sample_at = message_at + len(message)
    pattern_at = sample_at + 80
    packed = bytes([0x81, 0x03, 60, 1, 0])
    data_at = pattern_at + 8 + len(packed)
    header += message_at.to_bytes(4, "little") + bytes(4) + bytes([32] * 64) + bytes([64] * 64)
    header += bytes([0, 255]) + sample_at.to_bytes(4, "little") + pattern_at.to_bytes(4, "little")
    sample = bytearray(b"IMPS" + bytes(12) + bytes([0, 64, 1 | 16, 64]) + b"square".ljust(26, b"\0"))
    sample += bytes([1, 0]) + (32).to_bytes(4, "little") + bytes(4) + (32).to_bytes(4, "little")
    sample += (8363).to_bytes(4, "little") + bytes(8) + data_at.to_bytes(4, "little") + bytes(4)
    pattern = len(packed).to_bytes(2, "little") + (4).to_bytes(2, "little") + bytes(4) + packed
    return bytes(header + message + sample + pattern + bytes([100] * 16 + [156] * 16))
WIDE, PHONE = (1280, 800), (375, 740)
KEY_CODES = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, " ": 32, "Escape": 27,
             "Enter": 13, "Tab": 9, "?": 191, "!": 49, "+": 187, "-": 189}

# Before the page's scripts: keeps the media session's action handlers the
# page sets, so that a test can call them as the system's media keys do.
MEDIA_RECORDER = """
window.mediaHandlers = {};
if (navigator.mediaSession) {
  const set = navigator.mediaSession.setActionHandler.bind(navigator.mediaSession);
  navigator.mediaSession.setActionHandler = (action, handler) => { window.mediaHandlers[action] = handler; set(action, handler); };
}
"""

# What the pattern view shows: each row's number and cells, the row marked
# as heard, the header's channels, whether anything sticks out sideways.
VIEW = """(() => {
  const rows = Array.from(document.querySelectorAll('#pattern .row'));
  const view = document.getElementById('patternView');
  return {
    rows: rows.map(r => [r.querySelector('.rownum').textContent, Array.from(r.querySelectorAll('.cell')).map(c => c.textContent)]),
    now: rows.findIndex(r => r.classList.contains('now')),
    header: Array.from(document.querySelectorAll('#channels .channel')).map(c => c.textContent),
    corner: document.querySelector('#channels .rownum').textContent,
    more: Array.from(document.querySelectorAll('#channels .shift')).map(b => b.textContent),
    overflow: [Math.max(0, view.scrollWidth - view.clientWidth),
               Math.max(0, document.documentElement.scrollWidth - document.documentElement.clientWidth)],
    status: window.playerStatus,
  };
})()"""


# The colours of the pattern view's fields by kind (note, instrument,
# volume, effect; "empty" for blank ones), outside the row heard.
COLOURS = """(() => {
  const seen = {};
  document.querySelectorAll('#pattern .row:not(.now) .cell > span').forEach(s => {
    const kind = s.classList.contains('empty') ? 'empty' : s.className;
    (seen[kind] = seen[kind] || new Set()).add(getComputedStyle(s).color);
  });
  return Object.fromEntries(Object.entries(seen).map(([k, v]) => [k, Array.from(v)]));
})()"""


def player_page(browser, base, query, size=WIDE):
    page = browser.open_page("about:blank")
    page.send("Emulation.setDeviceMetricsOverride", {"width": size[0], "height": size[1], "deviceScaleFactor": 1,
                                                     "mobile": size[0] < 600})
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": MEDIA_RECORDER})
    page.send("Page.navigate", {"url": "%s/player.html%s" % (base, query)})
    return page


def wait_playing(page, past_ms=300):
    return page.wait_for("window.playerStatus && window.playerStatus.playing && window.playerStatus.songs === loads"
                         " && window.playerStatus.ms > %d && window.playerStatus" % past_ms, timeout=60)


def press(page, key, text=None):
    code = {" ": "Space", "?": "Slash", "!": "Digit1", "+": "Equal", "-": "Minus"}.get(key, key)
    if len(key) == 1 and key.isalnum():
        code = ("Digit" if key.isdigit() else "Key") + key.upper()
    printable = len(key) == 1
    page.key(key, code, KEY_CODES.get(key, ord(key.upper()) if printable else 0),
             text if text is not None else key if printable else None)


def save_shot(page, out, name):
    with open(os.path.join(out, name), "wb") as f:
        f.write(page.screenshot())


def module_title(path):
    with open(path, "rb") as f:
        return f.read(37)[17:].split(b"\0")[0].decode("latin-1").strip()


def player(browser, base, testdata, out):
    """player.html at 1280 px: title and file (also in the tab), the time
    against the length with a seek bar, a header cell per channel with its
    meter over the channel's column, mute by a click, the pattern view
    around the row heard in tracker colours with its pattern number, next
    order, pause, icons drawn without fonts."""
    module = "vor__mph.xm"
    title = module_title(os.path.join(testdata, "modules", module))
    page = player_page(browser, base, "?module=/testdata/modules/%s" % module)
    first = wait_playing(page, 0)
    # Until 1.5 s of the song have played, however slow the machine.
    later = page.wait_for("window.playerStatus.ms >= %d && window.playerStatus" % (first["ms"] + 1500),
                          timeout=60)
    heading = page.evaluate("[document.getElementById('title').textContent,"
                            " document.getElementById('file').textContent, document.title]")
    advanced = (later["order"], later["row"]) != (first["order"], first["row"])
    check(later["playing"] and later["ms"] >= first["ms"] + 1500 and advanced
          and heading[:2] == [title, module] and heading[2].startswith(title + " ") and later["lengthMs"] == 97920,
          "player: %s plays, %s, position %d/%d -> %d/%d, %d -> %d ms of %d"
          % (module, heading, first["order"], first["row"], later["order"], later["row"],
             first["ms"], later["ms"], later["lengthMs"]))

    # The seek bar: the time heard moves there at once, with the rows of that place.
    page.evaluate("var b = document.getElementById('seekbar'); b.value = 60000;"
                  " b.dispatchEvent(new Event('change'))")
    sought = page.wait_for("window.playerStatus.ms >= 60000 && window.playerStatus", timeout=10)
    where = page.evaluate("document.getElementById('where').textContent")
    check(60000 <= sought["ms"] <= 61500 and where.startswith("1:0") and "/ 1:37.9" in where
          and sought["order"] >= 8 and re.search(r"pattern %d\b" % sought["pattern"], where),
          "player: the seek bar goes to 1:00 (%d ms, order %d, %r)" % (sought["ms"], sought["order"], where))
    page.evaluate("var b = document.getElementById('seekbar'); b.value = 5000;"
                  " b.dispatchEvent(new Event('change'))")
    back = page.wait_for("window.playerStatus.ms < 30000 && window.playerStatus", timeout=10)
    check(5000 <= back["ms"] <= 6500, "player: ... and back to 0:05 (%d ms)" % back["ms"])

    # The header: a cell per channel with its meter, over the channel's column.
    channels = later["channels"]
    page.wait_for("window.playerStatus.levels[0] > 0", timeout=10)
    aligned = page.evaluate("""(() => {
      const head = Array.from(document.querySelectorAll('#channels .channel'));
      const cells = Array.from(document.querySelectorAll('#pattern .row.now .cell'));
      return head.map((h, i) => {
        const a = h.getBoundingClientRect(), b = cells[i].getBoundingClientRect(),
              m = h.querySelector('.meter').getBoundingClientRect();
        return [Math.abs(a.left - b.left) <= 1 && Math.abs(a.right - b.right) <= 1,
                m.left >= a.left - 0.5 && m.right <= a.right + 0.5, m.height > 0 || i > 0];
      });
    })()""")
    check(len(aligned) == channels == 8 and all(all(a) for a in aligned),
          "player: a header cell for each of its %d channels over its column, with its meter (channel 1 heard)"
          % channels)
    page.evaluate("document.querySelector('#channels .channel').click()")
    muted = page.wait_for("window.playerStatus.muted[0] === 1 && window.playerStatus", timeout=5)
    time.sleep(0.3)
    quiet = page.evaluate("[window.playerStatus.levels[0], window.playerStatus.levels.slice(1).some(l => l > 0),"
                          " document.querySelector('#channels .channel').classList.contains('muted')]")
    check(muted["muted"][1:] == [0] * (channels - 1) and quiet == [0, True, True],
          "player: a click on channel 1 mutes it alone (its level 0, shown muted)")
    save_shot(page, out, "player.png")
    page.evaluate("document.querySelector('#channels .channel').click()")
    heard = page.wait_for("window.playerStatus.muted[0] === 0 && window.playerStatus.levels[0] > 0", timeout=10)
    check(heard, "player: a second click brings it back")

    # The pattern view: the row heard in the middle, rows around it, all
    # eight channels in XM notation, nothing sticking out sideways.
    view = page.evaluate(VIEW)
    row = view["status"]["row"]
    full = [cells for _, cells in view["rows"] if cells]
    shaped = all(len(cells) == channels and all(re.fullmatch(CELLS["xm"], c) for c in cells) for cells in full)
    check(len(view["rows"]) == 17 and view["now"] == 8 and int(view["rows"][8][0]) in (row, row - 1, row + 1)
          and shaped and any(re.match(r"[A-G][-#][0-7] [0-9A-F]{2} ", c) for cells in full for c in cells)
          and view["header"] == [str(c + 1) for c in range(channels)] and view["more"] == []
          and view["corner"].strip() == str(view["status"]["pattern"]) and view["overflow"] == [0, 0],
          "player: the pattern view shows 17 rows of all %d channels in XM notation under pattern %s, "
          "the one heard (%d) in the middle, no sideways scrolling: %r"
          % (channels, view["corner"].strip(), row, view["rows"][8]))
    if failures and failures[-1].startswith("player: the pattern view"):
        print("      %r" % {k: v for k, v in view.items() if k != "status"})
    time.sleep(0.5)
    later_view = page.evaluate(VIEW)
    check(later_view["rows"] != view["rows"] and later_view["rows"][8][0] != view["rows"][8][0],
          "player: ... and scrolls as the rows play (row %s, then %s)"
          % (view["rows"][8][0], later_view["rows"][8][0]))

    # Tracker colours: note, instrument and volume apart, blanks dimmer.
    colours = page.evaluate(COLOURS)
    kinds = ["note", "instrument", "volume", "empty"]
    check(all(len(colours.get(k, [])) == 1 for k in kinds) and len({colours[k][0] for k in kinds}) == 4,
          "player: notes, instruments, volumes and blanks each in a colour of their own: %r" % colours)
    dark = page.evaluate("getComputedStyle(document.documentElement).colorScheme")
    check(dark == "dark", "player: the page's scroll bars and controls are the dark ones (%r)" % dark)

    # The buttons' icons are drawn (SVG), not characters a font may lack.
    icons = page.evaluate("""Array.from(document.querySelectorAll('.controls button')).map(b => {
      const svg = b.querySelector('svg'), r = svg ? svg.getBoundingClientRect() : null;
      return [b.id, !!svg && r.width >= 12 && r.height >= 12, /^[\\s\\x20-\\x7e]*$/.test(b.textContent),
              b.getAttribute('aria-label') || ''];
    })""")
    drawn = [i for i in icons if i[0] != "help"]
    check(len(drawn) == 6 and all(i[1] and i[2] and i[3] for i in drawn),
          "player: %d buttons with drawn icons and names, no symbol characters: %s"
          % (len(drawn), ", ".join(i[0] for i in drawn)))

    order = page.evaluate("window.playerStatus.order")
    page.evaluate("document.getElementById('next').click()")
    jumped = page.wait_for("window.playerStatus.order !== %d && window.playerStatus" % order, timeout=10)
    check(jumped["order"] == order + 1 and jumped["row"] < 8,
          "player: next order goes from order %d to %d (row %d)" % (order, jumped["order"], jumped["row"]))
    page.evaluate("document.getElementById('pause').click()")
    page.wait_for("window.playerStatus.paused", timeout=30)
    time.sleep(0.5)
    paused = page.evaluate("window.playerStatus")
    time.sleep(0.5)
    still = page.evaluate("window.playerStatus")
    meters = page.evaluate("Array.from(document.querySelectorAll('#channels .meter')).map(m => m.style.height)")
    check(paused["paused"] and (still["order"], still["row"], still["ms"])
          == (paused["order"], paused["row"], paused["ms"]) and set(meters) == {"0%"},
          "player: pause holds the position, the meters down")
    page.send("Page.close")


def player_formats(browser, base, regressions, out):
    """Each format in its tracker's notation; a module of more channels than
    fit shows the first ones and a button (and '>' / '<') for the others,
    never a sideways scroll bar; instruments and samples listed."""
    cases = [("s3m-loops-and-jumps.s3m", "s3m", 2), ("mod-tiny-loops-and-limits.mod", "mod", 4),
             ("mod-32-channels-speed-1-tempo-255.mod", "mod", 32), ("message.it", "it", 1)]
    for name, kind, channels in cases:
        if name == "message.it":
            page = player_page(browser, base, "")
            page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
            page.evaluate("addFiles([new File([Uint8Array.from(atob('%s'), c => c.charCodeAt(0))], 'message.it')])"
                          % base64.b64encode(it_with_message()).decode())
        else:
            page = player_page(browser, base, "?module=/regressions/%s" % name)
        page.wait_for("window.playerStatus && window.playerStatus.songs === 1 && window.playerStatus.loaded > 0"
                      " && document.querySelectorAll('#pattern .row .cell').length", timeout=60)
        view = page.evaluate(VIEW)
        cells = [c for _, row in view["rows"] for c in row]
        shown = len(view["header"])
        fits = shown == channels if channels <= 8 else 8 <= shown < channels and view["more"] == [
            str(channels - shown)]
        check(cells and all(re.fullmatch(CELLS[kind], c) for c in cells) and fits and view["overflow"] == [0, 0],
              "player: %s in %s notation, %d of %d channels shown%s, no sideways scrolling: %r"
              % (name, kind.upper(), shown, channels, " and a button for %s more" % view["more"] if view["more"]
                 else "", cells[:2]))
        colours = page.evaluate(COLOURS)
        if kind == "mod":
            seen = [k for k in ("note", "instrument", "effect", "empty") if k in colours]
            check(all(len(colours[k]) == 1 for k in seen) and len({colours[k][0] for k in seen}) == len(seen) >= 3,
                  "player: %s: notes, instruments and effects each in their colour: %r" % (name, colours))
        instruments = page.evaluate("Array.from(document.querySelectorAll('#instruments li')).map(l => l.textContent)")
        check(instruments and instruments[0].startswith("01 "),
              "player: %s: its instruments listed (%r)" % (name, instruments[:2]))
        if kind == "it":
            message = page.evaluate("document.getElementById('songMessage').textContent")
            check(message == IT_MESSAGE and instruments[0] == "01 square",
                  "player: an IT's song message above its samples: %r, %r" % (message, instruments))
            save_shot(page, out, "player-it.png")
        if channels > shown:
            save_shot(page, out, "player-32-channels.png")
            page.evaluate("document.querySelector('#channels .shift').click()")
            right = page.evaluate(VIEW)
            press(page, "<")
            left = page.evaluate(VIEW)
            press(page, ">")
            again = page.evaluate(VIEW)
            check(right["header"][0] == str(shown + 1) and left["header"][0] == "1"
                  and again["header"] == right["header"] and right["overflow"] == [0, 0]
                  and len(right["rows"][8][1]) == len(right["header"]),
                  "player: the button shows channels %s ... %s; '<' goes back to 1, '>' on again"
                  % (right["header"][0], right["header"][-1]))
        page.send("Page.close")


def player_keys(browser, base, testdata, out):
    """xm-play's keys on the page whatever has focus (the seek bar after a
    click, a button), '?' lists them, solo and all heard, volume, repeat;
    the media session names the song and takes play, pause, next, previous."""
    module = "vor__mph.xm"
    title = module_title(os.path.join(testdata, "modules", module))
    page = player_page(browser, base, "?module=/testdata/modules/%s" % module)
    wait_playing(page)

    # A click on the seek bar seeks and keeps the focus there: the arrows
    # still seek 5 s, they do not nudge the slider.
    box = page.evaluate("(() => { const r = document.getElementById('seekbar').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.click(box[0], box[1])
    clicked = page.wait_for("window.playerStatus.ms > 40000 && window.playerStatus", timeout=10)
    focus = page.evaluate("document.activeElement.id")
    press(page, "ArrowRight")
    ahead = page.wait_for("window.playerStatus.ms >= %d && window.playerStatus" % (clicked["ms"] + 4500), timeout=10)
    press(page, "ArrowLeft")
    press(page, "ArrowLeft")
    behind = page.wait_for("window.playerStatus.ms < %d && window.playerStatus" % (ahead["ms"] - 5000), timeout=10)
    check(focus == "seekbar" and ahead["ms"] - clicked["ms"] < 6500
          and ahead["ms"] - 11500 < behind["ms"] <= ahead["ms"] - 9000,
          "player: after a click on the seek bar (%d ms, focus %r) the arrows seek: %d, then twice back: %d"
          % (clicked["ms"], focus, ahead["ms"], behind["ms"]))

    # Space pauses also with a button focused (it does not press it again).
    order = page.evaluate("window.playerStatus.order")
    box = page.evaluate("(() => { const r = document.getElementById('next').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.click(box[0], box[1])
    page.wait_for("window.playerStatus.order === %d" % (order + 1), timeout=10)
    press(page, " ")
    paused = page.wait_for("window.playerStatus.paused && window.playerStatus", timeout=10)
    time.sleep(0.3)
    press(page, " ")
    going = page.wait_for("!window.playerStatus.paused && window.playerStatus", timeout=10)
    check(paused["order"] == order + 1 and going["order"] in (order + 1, order + 2)
          and page.evaluate("document.activeElement.id") == "next",
          "player: with the next-order button focused, space pauses and plays on (order %d)" % paused["order"])
    order = page.evaluate("window.playerStatus.order")
    press(page, "ArrowUp")
    up = page.wait_for("window.playerStatus.order === %d && window.playerStatus" % (order + 1), timeout=10)
    press(page, "ArrowDown")
    down = page.wait_for("window.playerStatus.order === %d && window.playerStatus" % order, timeout=10)
    page.evaluate("command(8, 0)")
    page.wait_for("window.playerStatus.order === 0 && window.playerStatus.ms < 2000", timeout=10)
    press(page, "ArrowDown")
    last = page.wait_for("window.playerStatus.order > 0 && window.playerStatus", timeout=10)
    check(up and down and down["row"] < 8 and last["order"] == last["songLength"] - 1,
          "player: up and down arrows, next and previous order; down from the first goes to the last (%d)"
          % last["order"])
    page.evaluate("command(8, 20000)")
    page.wait_for("window.playerStatus.ms < 30000", timeout=10)

    # Channels: a digit mutes, s and a digit solos (again: all heard), ! all heard.
    def muted():
        return page.evaluate("window.playerStatus.muted.join('')")
    steps = []
    for keys, expected in (("2", "01000000"), ("s3", "11011111"), ("s3", "00000000"), ("14", "10010000"),
                           ("!", "00000000")):
        for k in keys:
            press(page, k)
        try:
            page.wait_for("window.playerStatus.muted.join('') === '%s'" % expected, timeout=5)
        except devtools.DevToolsError:
            pass
        steps.append((keys, muted(), expected))
    check(all(got == expected for _, got, expected in steps),
          "player: 2 mutes, s 3 solos, s 3 again all heard, 1 4 mute two, ! all heard: %r" % steps)

    # Volume in xm-play's 2 dB steps.
    for k in "--+":
        press(page, k)
    volume = page.wait_for("window.playerStatus.volume === 24 && [window.playerStatus.volume,"
                           " +document.getElementById('volume').value]", timeout=5)
    check(volume == [24, 24], "player: - - + leave the volume at 24 of 25, the slider with it")

    # '?' lists the keys; Escape (or '?' again) hides them.
    press(page, "?")
    shown = page.evaluate("[!document.getElementById('keys').hidden, document.getElementById('keys').textContent]")
    save_shot(page, out, "player-keys.png")
    press(page, "Escape")
    hidden = page.evaluate("document.getElementById('keys').hidden")
    check(shown[0] and all(w in shown[1] for w in ("space", "solo", "all channels heard", "volume", "repeat"))
          and hidden, "player: ? shows the keys, Escape hides them")

    # Repeat: the song's end goes on into a second pass.
    press(page, "r")
    page.wait_for("window.playerStatus.repeat", timeout=5)
    pressed = page.evaluate("document.getElementById('repeat').getAttribute('aria-pressed')")
    page.evaluate("command(8, window.playerStatus.lengthMs - 300)")
    looped = page.wait_for("window.playerStatus.pass === 2 && window.playerStatus.ms > 98000 && window.playerStatus",
                           timeout=15)
    press(page, "r")
    off = page.wait_for("!window.playerStatus.repeat && window.playerStatus", timeout=5)
    check(pressed == "true" and looped["playing"] and not looped["ended"] and off["playing"],
          "player: r repeats: the end goes on in pass 2 (%d ms); r again turns it off" % looped["ms"])

    # The media session: the song's title, and the system's play and pause.
    media = page.evaluate("[navigator.mediaSession.metadata && navigator.mediaSession.metadata.title,"
                          " navigator.mediaSession.playbackState, Object.keys(window.mediaHandlers).sort()]")
    page.evaluate("window.mediaHandlers.pause({action: 'pause'})")
    paused = page.wait_for("window.playerStatus.paused && navigator.mediaSession.playbackState", timeout=5)
    page.evaluate("window.mediaHandlers.play({action: 'play'})")
    playing = page.wait_for("!window.playerStatus.paused && navigator.mediaSession.playbackState", timeout=5)
    check(media[0] == title and media[1] == "playing" and paused == "paused" and playing == "playing"
          and {"play", "pause", "nexttrack", "previoustrack"} <= set(media[2]),
          "player: the media session names %r and takes play and pause (%s)" % (media[0], ", ".join(media[2])))

    # q stops, as xm-play's quits: nothing plays, the tab's title goes back.
    press(page, "q")
    stopped = page.wait_for("window.playerStatus.loaded === 0 && [document.title,"
                            " navigator.mediaSession.playbackState]", timeout=5)
    check(stopped == ["Module player", "none"], "player: q stops (%r)" % stopped)
    page.send("Page.close")


def player_playlist(browser, base, testdata, out):
    """Files from the chooser, reached with the keyboard; a playlist of
    dropped files in order, each entry with its title and length, that
    skips a refused file (named, with the loader's reason), goes on at each
    end, and goes to the next and previous with n, p and the media keys."""
    modules = os.path.join(testdata, "modules")
    page = player_page(browser, base, "")
    page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
    # Tab reaches the drop box first; Enter opens the file chooser.
    page.send("Page.setInterceptFileChooserDialog", {"enabled": True})
    press(page, "Tab")
    focused = page.evaluate("document.activeElement.id")
    press(page, "Enter", "\r")
    deadline = time.monotonic() + 10
    chooser = None
    while chooser is None and time.monotonic() < deadline:
        page.evaluate("1")
        chooser = next((e for e in page.browser.events if e.get("method") == "Page.fileChooserOpened"), None)
        time.sleep(0.1)
    chosen = ["vodovod__walk.xm", "vor__mph.xm"]
    if chooser:
        page.send("DOM.setFileInputFiles", {"files": [os.path.abspath(os.path.join(modules, n)) for n in chosen],
                                            "backendNodeId": chooser["params"]["backendNodeId"]})
    try:
        status = wait_playing(page) if chooser else None
    except devtools.DevToolsError:
        status = None
        print("      %r" % page.evaluate("[current, loads, playlist.length, window.playerStatus]"))
    check(focused == "drop" and chooser is not None and status and page.evaluate("playlist.length") == 2
          and page.evaluate("document.getElementById('file').textContent") == chosen[0],
          "player: Tab reaches the drop box, Enter opens the file chooser, the files chosen play (%r)" % focused)
    page.send("Page.setInterceptFileChooserDialog", {"enabled": False})
    # n and p, and the media keys' next and previous track.
    press(page, "n")
    second = page.wait_for("current === 1 && window.playerStatus.songs === loads && window.playerStatus.playing", 10)
    page.evaluate("window.mediaHandlers.previoustrack({action: 'previoustrack'})")
    first = page.wait_for("current === 0 && window.playerStatus.songs === loads && window.playerStatus.playing", 10)
    page.evaluate("window.mediaHandlers.nexttrack({action: 'nexttrack'})")
    media_next = page.wait_for("current === 1 && window.playerStatus.songs === loads && window.playerStatus.playing"
                               " && navigator.mediaSession.metadata.title", 10)
    press(page, "p")
    back = page.wait_for("current === 0 && window.playerStatus.songs === loads && window.playerStatus.playing", 10)
    check(second and first and back and media_next == module_title(os.path.join(modules, chosen[1])),
          "player: n and p, the media keys' next and previous track, go through the playlist")
    page.send("Page.close")

    # Dropped files: a playlist in order; a refused file is named with the
    # loader's reason and skipped; each song's end starts the next.
    others = sorted(m for m in os.listdir(modules) if m.endswith(".xm"))
    names = others[:2] + ["notes.txt"] + others[2:]
    page = player_page(browser, base, "")
    page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
    page.evaluate("Promise.all(%r.map(n => n === 'notes.txt' ? new Blob(['not a module']) :"
                  " fetch('/testdata/modules/' + n).then(r => r.blob())))"
                  ".then(bs => addFiles(bs.map((b, i) => new File([b], %r[i]))))" % (names, names))
    # Every entry with its title and length before they play.
    entries = page.wait_for("""(() => {
      const items = Array.from(document.querySelectorAll('#playlist li'));
      return items.length === %d && items.every(l => l.querySelector('.length').textContent) &&
        items.map(l => [l.querySelector('.name i').textContent, l.querySelector('.songTitle').textContent.trim(),
                        l.querySelector('.length').textContent, l.className]);
    })()""" % len(names), timeout=30)
    save_shot(page, out, "player-playlist.png")
    shown = []
    for i, name in enumerate(names):
        if name == "notes.txt":
            continue
        status = page.wait_for("current === %d && window.playerStatus.songs === loads && "
                               "window.playerStatus.playing && window.playerStatus.ms > 200 && "
                               "window.playerStatus" % i, timeout=30)
        heading = page.evaluate("[document.getElementById('title').textContent,"
                                " document.getElementById('file').textContent]")
        length = "%d:%02d" % (status["lengthMs"] // 60000, status["lengthMs"] // 1000 % 60)
        shown.append((name, status and heading[1] == name, heading[0],
                      entries[i][1] == heading[0] and entries[i][2] == length))
        # Near the end: the next one follows by itself.
        page.evaluate("command(8, window.playerStatus.lengthMs - 300)")
    items = page.evaluate("Array.from(document.querySelectorAll('#playlist li')).map(l =>"
                          " [l.querySelector('.name i').textContent, l.className])")
    message = page.evaluate("document.getElementById('message').textContent")
    check(len(shown) == len(names) - 1 and all(ok for _, ok, _, _ in shown),
          "player: %d dropped files play one after another, each at its end: %r" % (len(names), shown))
    check(all(listed for _, _, _, listed in shown) and entries[names.index("vor__mph.xm")][1:3] == ["VoR Theme", "1:37"]
          and entries[2][2] == "refused",
          "player: each entry shows its title and length before it plays: %r" % entries)
    check(all(t == t.strip() and t != "" or t == "" for _, _, t, _ in shown)
          and ("heroes-sound-tracks__heroes01.xm", True, "", True) in shown,
          "player: titles trimmed, a blank one left out beside the file's name")
    check("notes.txt: not played: not an XM module" in message and "refused" in items[2][1]
          and [n for n, _ in items] == names,
          "player: the refused file is named with the loader's reason (%r) and skipped" % message)
    final = page.wait_for("window.playerStatus.ended && window.playerStatus", timeout=30)
    check(final["ended"] and not final["playing"], "player: the playlist ends after its last song")
    page.send("Page.close")

    # Not a module, alone.
    page = player_page(browser, base, "?module=/index.html")
    status = page.wait_for("window.playerStatus && window.playerStatus.loaded === -1 && "
                           "window.playerStatus", timeout=60)
    message = page.evaluate("document.getElementById('message').textContent")
    check(not status["playing"] and message.startswith("index.html: not played: "),
          "player: a file that is no module is refused with its name and why (%r)" % message)
    page.send("Page.close")


def player_damaged(browser, base, out):
    """Every module of the regression set (cut short, limits, hangs, 64
    channels) dropped at once: each entry gets its length or the loader's
    reason, the page throws nothing, and each one plays or is skipped."""
    names = sorted(n for n in os.listdir(REGRESSIONS) if n.endswith((".xm", ".mod", ".s3m", ".it")))
    page = player_page(browser, base, "")
    page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
    page.evaluate("Promise.all(%r.map(n => fetch('/regressions/' + n).then(r => r.blob())))"
                  ".then(bs => addFiles(bs.map((b, i) => new File([b], %r[i]))))" % (names, names))
    lengths = page.wait_for("""(() => {
      const items = Array.from(document.querySelectorAll('#playlist .length')).map(l => l.textContent);
      return items.length === %d && items.every(t => t) && items;
    })()""" % len(names), timeout=60)
    # The widest lasts 0.08 s: repeated, it stays to be looked at.
    widest = names.index("64-channels-at-bpm-65535.xm")
    page.evaluate("toggleRepeat(); start(%d)" % widest)
    page.wait_for("current === %d && window.playerStatus.songs === loads && window.playerStatus.channels === 64"
                  " && document.querySelectorAll('#pattern .cell').length" % widest, timeout=30)
    view = page.evaluate(VIEW)
    save_shot(page, out, "player-64-channels.png")
    page.evaluate("toggleRepeat()")
    # Each one loaded (a short one may end and hand over at once) and sought.
    for i in range(len(names)):
        before = page.evaluate("loads")
        page.evaluate("start(%d)" % i)
        page.wait_for("window.playerStatus.songs > %d" % before, timeout=30)
        page.evaluate("command(8, 1000)")
    time.sleep(0.5)
    thrown = [e["params"]["exceptionDetails"].get("exception", {}).get("description", "")
              for e in page.browser.events if e.get("method") == "Runtime.exceptionThrown"
              and e.get("sessionId") == page.session]
    alive = page.evaluate("window.playerStatus.songs === loads")
    check(all(re.fullmatch(r"\d+:\d\d|endless|refused", t) for t in lengths) and not thrown and alive
          and view["overflow"] == [0, 0] and len(view["header"]) >= 8,
          "player: %d damaged and extreme modules each listed (%s), each loaded or refused, 64 channels in "
          "view %d at a time, nothing thrown%s" % (len(names), " ".join(lengths), len(view["header"]),
                                                   ": %r" % thrown[:1] if thrown else ""))
    page.send("Page.close")


def player_phone(browser, base, out):
    """At a phone's 375 px: nothing wider than the screen, every control on
    it, the pattern view with the channels that fit and a button for the
    rest, the keys and the controls still work."""
    page = player_page(browser, base, "?module=/testdata/modules/vor__mph.xm", PHONE)
    wait_playing(page)
    view = page.evaluate(VIEW)
    controls = page.evaluate("Array.from(document.querySelectorAll('.controls button, .controls input, #seekbar'))"
                             ".map(e => { const r = e.getBoundingClientRect(); return r.left >= 0 && r.right <= innerWidth"
                             " && r.width > 0; })")
    shown = len(view["header"])
    check(view["overflow"] == [0, 0] and all(controls) and 2 <= shown < 8 and view["more"] == [str(8 - shown)]
          and all(len(cells) == shown for _, cells in view["rows"] if cells),
          "player: at 375 px nothing is wider than the screen, %d controls on it, %d channels shown and a "
          "button for %s more" % (len(controls), shown, view["more"]))
    save_shot(page, out, "player-375.png")
    at = view["status"]["ms"]
    press(page, "ArrowRight")
    sought = page.wait_for("window.playerStatus.ms >= %d && window.playerStatus" % (at + 4500), timeout=10)
    page.evaluate("document.getElementById('pause').click()")
    paused = page.wait_for("window.playerStatus.paused", timeout=10)
    check(sought and paused, "player: at 375 px the keys seek and the pause button pauses")
    page.send("Page.close")


def player_from_file(browser, pages):
    url = "file://" + os.path.abspath(os.path.join(pages, "player.html")) + "?module=song.xm"
    page = new_page(browser, url)
    page.wait_for("document.readyState === 'complete'", timeout=60)
    message = page.evaluate("document.getElementById('message').textContent")
    check("opened as a file" in message and "http.server" in message and "http://127.0.0.1:8000/player.html" in message,
          "player: ?module= from file:// says the browser blocks it and how to serve the page (%r)"
          % message[:80])
    page.send("Page.close")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--testdata", required=True)
    parser.add_argument("--out", default=None)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--parts", default="test-mode,running,player,player-keys",
                        help="comma-separated: test-mode, running, player, player-keys")
    args = parser.parse_args()
    for path, what in ((os.path.join(args.pages, "index.html"), "the pages (scripts/build-web)"),
                       (args.capture, "the Linux capture tool")):
        if not os.path.isfile(path):
            print("browser tests: %s missing: no %s" % (what, path))
            return 1
    out = args.out or tempfile.mkdtemp(prefix="mg-web-test-")
    os.makedirs(out, exist_ok=True)
    server, base = devtools.serve([("/testdata/", os.path.abspath(args.testdata)),
                                   ("/regressions/", REGRESSIONS),
                                   ("/", os.path.abspath(args.pages))])
    browser = devtools.Browser(args.chromium)
    started = time.monotonic()
    try:
        parts = args.parts.split(",")
        if "test-mode" in parts:
            test_mode(browser, base, os.path.abspath(args.capture), out)
        if "running" in parts:
            running_show(browser, base, os.path.abspath(args.capture), out)
            from_file(browser, args.pages)
            slow_machine(browser, base)
        if "player" in parts:
            player(browser, base, args.testdata, out)
            player_formats(browser, base, REGRESSIONS, out)
            player_damaged(browser, base, out)
            player_phone(browser, base, out)
            player_from_file(browser, args.pages)
        if "player-keys" in parts:
            player_keys(browser, base, args.testdata, out)
            player_playlist(browser, base, args.testdata, out)
    finally:
        browser.close()
        server.shutdown()
    print("browser tests: %.1f s; pictures and sound in %s" % (time.monotonic() - started, out))
    if failures:
        print("%d browser check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
