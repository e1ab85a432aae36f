"""molten_glass_music against the shared library and xm-render.

Environment: MOLTEN_GLASS_MUSIC_LIBRARY (the library under test), MG_XM_RENDER
(xm-render of the same build), MG_MODULES (the test modules' folder);
MG_INSTALLED_PACKAGE=1 tests the package Python finds instead of this tree's."""
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import unittest
import wave

import numpy as np

# The package of this tree, unless an installed one is under test.
if not os.environ.get("MG_INSTALLED_PACKAGE"):
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
import molten_glass_music as mgm  # noqa: E402

HERE = pathlib.Path(__file__).resolve()
MODULES = pathlib.Path(os.environ.get("MG_MODULES", HERE.parents[3] / "shared/testdata/modules"))
XM_RENDER = os.environ.get("MG_XM_RENDER")
WALK = MODULES / "vodovod__walk.xm"  # 8 channels, 30.72 s
DALI = MODULES / "njam-data__dali.xm"


def xm_render(module, *options):
    """The samples xm-render writes, as an (n, 2) little-endian int16 array."""
    if not XM_RENDER:
        raise unittest.SkipTest("MG_XM_RENDER is not set")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.wav")
        subprocess.run([XM_RENDER, "-q", *options, str(module), out], check=True)
        with wave.open(out, "rb") as w:
            assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (48000, 2, 2)
            data = w.readframes(w.getnframes())
    return np.frombuffer(data, "<i2").reshape(-1, 2)


class SameBytesAsXmRender(unittest.TestCase):
    def test_whole_song_from_path_bytes_and_pathlike(self):
        for module in (WALK, DALI):
            expected = xm_render(module)
            for source in (str(module), module, module.read_bytes(), bytearray(module.read_bytes())):
                with self.subTest(module=module.name, source=type(source).__name__):
                    with mgm.Song(source) as song:
                        got = song.render()
                        self.assertEqual(got.dtype, np.int16)
                        self.assertEqual(got.shape, expected.shape)
                        self.assertTrue(np.array_equal(got, expected))
                        self.assertEqual(song.render().shape, (0, 2))  # ended

    def test_pieces_of_any_size_join_to_the_whole(self):
        expected = xm_render(WALK)
        with mgm.Song(WALK) as song:
            pieces, sizes = [], [1, 1023, 1024, 1025, 4096, 77777]
            while True:
                piece = song.render(sizes[len(pieces) % len(sizes)])
                if len(piece) == 0:
                    break
                pieces.append(piece)
            self.assertTrue(np.array_equal(np.concatenate(pieces), expected))
            self.assertTrue(song.state["ended"])

    def test_float32_is_the_same_mix_before_rounding(self):
        with mgm.Song(DALI) as a, mgm.Song(DALI) as b:
            s16 = a.render()
            f32 = b.render(dtype="float32")
        self.assertEqual(f32.dtype, np.float32)
        self.assertEqual(f32.shape, s16.shape)
        unclipped = np.abs(s16.astype(np.int32)) < 32767
        diff = np.abs(f32.astype(np.float64) * 32768 - s16)
        self.assertLessEqual(diff[unclipped].max(), 1.0)
        self.assertGreater(np.abs(f32).max(), 0.01)

    def test_mute_equals_xm_render_mute(self):
        expected = xm_render(WALK, "--mute", "2")
        with mgm.Song(WALK) as song:
            song.mute(1)
            self.assertEqual([c["muted"] for c in song.state["channel"]],
                             [False, True] + [False] * 6)
            got = song.render()
        self.assertTrue(np.array_equal(got, expected))


class SeekAndMute(unittest.TestCase):
    def test_seek_equals_render_and_drop(self):
        for rate in (48000, 44100):
            with mgm.Song(WALK, sample_rate=rate) as song:
                whole = song.render()
            for seconds in (0.0, 0.5, 3.21, 10.0, 25.999):
                with self.subTest(rate=rate, seconds=seconds), mgm.Song(WALK, sample_rate=rate) as song:
                    song.render(3000)  # backwards too
                    song.seek(seconds)
                    start = int(seconds * rate)
                    self.assertAlmostEqual(song.state["position_seconds"], start / rate, places=9)
                    self.assertTrue(np.array_equal(song.render(5000), whole[start:start + 5000]))
            with mgm.Song(WALK, sample_rate=rate) as song:
                song.seek(40)
                self.assertTrue(song.state["ended"])
                self.assertEqual(len(song.render(100)), 0)

    def test_muting_every_channel_is_silence_and_unmuting_restores(self):
        with mgm.Song(WALK) as song:
            whole = song.render()
        with mgm.Song(WALK) as song:
            for c in range(song.info["channels"]):
                song.mute(c)
            self.assertFalse(song.render(48000).any())
            self.assertTrue(all(c["level"] == 0 for c in song.state["channel"]))
            for c in range(song.info["channels"]):
                song.mute(c, muted=False)
            # Heard again from the next block of 1024 frames, exactly as it would have sounded.
            self.assertTrue(np.array_equal(song.render(48000)[1024:], whole[48000 + 1024:96000]))


class InfoAndState(unittest.TestCase):
    def test_info(self):
        with mgm.Song(WALK, sample_rate=44100) as song:
            info = song.info
            self.assertEqual(set(info), {
                "title", "tracker", "channels", "orders", "patterns", "instruments", "samples",
                "restart_order", "initial_speed", "initial_bpm", "linear_frequencies",
                "sample_rate", "duration_seconds", "memory_bytes", "order_table", "warnings",
                "warning", "format", "format_name", "message"})
            self.assertEqual((info["warnings"], info["warning"]), (0, ""))
            self.assertEqual((info["format"], info["format_name"]), ("xm", "XM (MilkyTracker)"))
            self.assertEqual(info["channels"], 8)
            self.assertEqual(info["sample_rate"], 44100)
            self.assertEqual(len(info["order_table"]), info["orders"])
            self.assertTrue(all(p < info["patterns"] for p in info["order_table"]))
            self.assertIsInstance(info["tracker"], str)
            self.assertGreater(info["memory_bytes"], 0)
            self.assertGreater(info["initial_bpm"], 0)
            # duration_seconds is exactly what play-once renders.
            self.assertEqual(len(song.render()), round(info["duration_seconds"] * 44100))

    def test_a_mod_from_bytes(self):
        # One ProTracker pattern: a looped square sample, C-2 (period 428) on channel 1.
        header = bytearray(b"python mod".ljust(20, b"\0"))
        header += b"square".ljust(22, b"\0") + bytes([0, 16, 0, 64, 0, 0, 0, 16])
        header += bytes(30 * 30) + bytes([1, 127]) + bytes(128) + b"M.K."
        pattern = bytearray(1024)
        pattern[0:4] = bytes([0x01, 0xAC, 0x10, 0x00])
        square = bytes([100] * 8 + [156] * 8) * 2
        with mgm.Song(bytes(header + pattern + square)) as song:
            info = song.info
            self.assertEqual((info["format"], info["format_name"]), ("mod", "ProTracker MOD (M.K.)"))
            self.assertEqual((info["channels"], info["instruments"], info["linear_frequencies"]), (4, 31, False))
            frames = song.render(4800)
            self.assertGreater(int(np.abs(frames[:, 0]).max()), int(np.abs(frames[:, 1]).max()))

    def test_an_it_from_bytes(self):
        # One Impulse Tracker pattern (C-5 of sample 1 on channel 1, then a note off
        # that leaves it looping: sample mode) and a song message.
        message = b"made in python\rsecond line\0"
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
        square = bytes([100] * 16 + [156] * 16)
        with mgm.Song(bytes(header + message + sample + pattern + square)) as song:
            info = song.info
            self.assertEqual((info["format"], info["format_name"]), ("it", "Impulse Tracker 2.14"))
            self.assertEqual(info["message"], "made in python\nsecond line")
            self.assertEqual((info["channels"], info["instruments"], info["linear_frequencies"]), (1, 1, True))
            frames = song.render(4800)
            self.assertGreater(int(np.abs(frames).max()), 0)
            self.assertEqual(song.state["voices"], 1)

    def test_state_follows_the_render(self):
        with mgm.Song(DALI, repeat=1) as song:
            first = song.state
            self.assertEqual((first["order"], first["row"], first["pass"], first["ended"]), (0, 0, 1, False))
            self.assertEqual(first["channels"], song.info["channels"])
            self.assertEqual(len(first["channel"]), first["channels"])
            self.assertEqual(set(first["channel"][0]),
                             {"note", "instrument", "volume", "panning", "level", "muted"})
            song.render(48000 * 5)
            now = song.state
            self.assertAlmostEqual(now["position_seconds"], 5.0)
            self.assertEqual(now["speed"] > 0 and now["bpm"] > 0, True)
            self.assertTrue(any(c["level"] > 0 for c in now["channel"]))
            self.assertTrue(any(c["note"] > 0 for c in now["channel"]))
            rest = song.render()  # two passes
            self.assertGreater(5 + len(rest) / 48000, 1.5 * song.info["duration_seconds"])
            self.assertTrue(song.state["ended"])

    def test_repeat_for_ever_renders_on(self):
        with mgm.Song(WALK, repeat=-1) as song:
            song.seek(30)
            self.assertEqual(len(song.render(48000 * 2)), 48000 * 2)
            with self.assertRaisesRegex(ValueError, "for ever"):
                song.render()


class Refusals(unittest.TestCase):
    PNG = b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR" + bytes(64)

    def test_refused_modules_raise_module_error(self):
        walk = WALK.read_bytes()
        with tempfile.TemporaryDirectory() as tmp:
            png = pathlib.Path(tmp, "picture.png")
            png.write_bytes(self.PNG)
            cases = [
                ("png bytes", self.PNG, mgm.NOT_MODULE, "not an XM module"),
                ("png file", png, mgm.NOT_MODULE, "not an XM module"),
                ("garbage", os.urandom(4000), mgm.NOT_MODULE, "not an XM module"),
                ("empty", b"", mgm.NOT_MODULE, "not an XM module"),
                ("cut short", walk[:2380], mgm.TRUNCATED, "ends before its data"),
                ("missing file", pathlib.Path(tmp, "none.xm"), mgm.CANNOT_READ, "cannot"),
            ]
            for name, source, code, text in cases:
                with self.subTest(name):
                    with self.assertRaises(mgm.ModuleError) as caught:
                        mgm.Song(source)
                    self.assertEqual(caught.exception.code, code)
                    self.assertIn(text, caught.exception.message)
                    self.assertEqual(str(caught.exception), caught.exception.message)

    def test_bad_arguments(self):
        cases = [
            (lambda: mgm.Song(WALK, sample_rate=1000), ValueError, "sample rate"),
            (lambda: mgm.Song(WALK, repeat=-2), ValueError, "repeat"),
            (lambda: mgm.Song(WALK, sample_rate=48000.0), TypeError, "int"),
            (lambda: mgm.Song(12), TypeError, "path or bytes"),
            (lambda: mgm.Song("a\0b.xm"), ValueError, "NUL"),
        ]
        for make, kind, text in cases:
            with self.subTest(text), self.assertRaisesRegex(kind, text):
                make()
        song = mgm.Song(WALK)
        for call, kind in [
            (lambda: song.render(-1), ValueError), (lambda: song.render(10, dtype="int8"), ValueError),
            (lambda: song.render(1.5), TypeError), (lambda: song.mute(8), IndexError),
            (lambda: song.mute(-1), IndexError), (lambda: song.seek(-1), ValueError),
            (lambda: song.seek(float("nan")), ValueError),
            (lambda: song.render_into(np.zeros((4, 2), np.int32)), ValueError),
            (lambda: song.render_into(np.zeros((4, 2), np.int16)[::2]), ValueError),
        ]:
            with self.subTest(call=call), self.assertRaises(kind):
                call()
        self.assertEqual(song.render(0).shape, (0, 2))
        song.close()
        song.close()
        self.assertTrue(song.closed)
        for call in (song.render, lambda: song.seek(1), lambda: song.mute(0), lambda: song.state):
            with self.assertRaisesRegex(ValueError, "closed"):
                call()


class Threads(unittest.TestCase):
    def test_songs_on_threads_and_one_song_shared(self):
        expected = xm_render(DALI)
        results = {}

        def own(i):
            with mgm.Song(DALI) as song:
                results[i] = song.render()
        threads = [threading.Thread(target=own, args=(i,)) for i in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for got in results.values():
            self.assertTrue(np.array_equal(got, expected))
        # One song shared by threads: the calls are serialized, every frame handed out once.
        with mgm.Song(DALI) as song:
            pieces = []

            def take():
                while len(piece := song.render(777)) > 0:
                    pieces.append(piece)
            threads = [threading.Thread(target=take) for _ in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        self.assertEqual(sum(len(p) for p in pieces), len(expected))


class Library(unittest.TestCase):
    def test_render_into_a_callers_buffer(self):
        expected = xm_render(WALK)[:2048]
        with mgm.Song(WALK) as song:
            out = np.zeros((2048, 2), np.int16)
            self.assertEqual(song.render_into(out), 2048)
        self.assertTrue(np.array_equal(out, expected))

    def test_a_named_library_that_is_missing_is_said(self):
        env = dict(os.environ, MOLTEN_GLASS_MUSIC_LIBRARY="/nonexistent/libmolten-glass-music.so.1")
        code = ("import molten_glass_music as m\ntry: m.Song(b'')\n"
                "except m.LibraryNotFoundError as e: print(e)")
        out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                             cwd=HERE.parents[1], check=True).stdout
        self.assertIn("MOLTEN_GLASS_MUSIC_LIBRARY=/nonexistent/libmolten-glass-music.so.1", out)
        self.assertEqual(mgm.library_version(), mgm.__version__)


if __name__ == "__main__":
    unittest.main()
