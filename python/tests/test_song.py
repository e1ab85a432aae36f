"""molten_glass_music against the shared library and xm-render.

Environment: MOLTEN_GLASS_MUSIC_LIBRARY (the library under test), MG_XM_RENDER
and MG_XM_INFO (xm-render and xm-info of the same build), MG_RECORD_LAYOUT (the
program that prints mgm.h's record layout), MG_MODULES (the test modules'
folder); MG_INSTALLED_PACKAGE=1 tests the package Python finds instead of this
tree's."""
import ctypes
import errno
import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import threading
import typing
import unittest
import warnings
import wave

import numpy as np

# The package of this tree, unless an installed one is under test.
if not os.environ.get("MG_INSTALLED_PACKAGE"):
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
import molten_glass_music as mgm  # noqa: E402

HERE = pathlib.Path(__file__).resolve()
MODULES = pathlib.Path(os.environ.get("MG_MODULES", HERE.parents[3] / "shared/testdata/modules"))
XM_RENDER = os.environ.get("MG_XM_RENDER")
XM_INFO = os.environ.get("MG_XM_INFO")
RECORD_LAYOUT = os.environ.get("MG_RECORD_LAYOUT")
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

    def test_an_s3m_from_bytes(self):
        # A ScreamTracker 3 module: one looped square sample, C-4 on channel 1 (a left one).
        header = bytearray(b"python s3m".ljust(28, b"\0")) + bytes([0x1A, 16, 0, 0])
        header += bytes([2, 0, 1, 0, 1, 0, 0, 0, 0x20, 0x13, 2, 0]) + b"SCRM"
        header += bytes([64, 6, 125, 0xB0, 0, 0]) + bytes(10)
        header += bytes([0]) + bytes([255] * 31) + bytes([0, 255]) + bytes([7, 0, 12, 0])
        header = header.ljust(112, b"\0")
        sample = bytes([228] * 16 + [28] * 16)  # unsigned bytes
        instrument = bytearray(80)
        instrument[0] = 1
        instrument[13:16] = bytes([0, 17, 0])  # the data at paragraph 17
        instrument[16:20] = (32).to_bytes(4, "little")
        instrument[24:28] = (32).to_bytes(4, "little")
        instrument[28], instrument[31] = 64, 1
        instrument[32:36] = (8363).to_bytes(4, "little")
        instrument[76:80] = b"SCRS"
        rows = bytes([32, 0x40, 1, 0]) + bytes(63)
        pattern = (len(rows) + 2).to_bytes(2, "little") + rows
        image = bytes(header + instrument + pattern).ljust(17 * 16, b"\0") + sample
        with mgm.Song(image) as song:
            info = song.info
            self.assertEqual((info["format"], info["format_name"]), ("s3m", "ScreamTracker 3"))
            self.assertEqual((info["channels"], info["instruments"], info["linear_frequencies"]), (1, 1, False))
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

    def test_a_module_cut_short_loads_with_a_warning(self):
        walk = WALK.read_bytes()
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            song = mgm.Song(walk[:2380])
        self.assertEqual(len(caught), 1)
        self.assertIn("the file ends", str(caught[0].message))
        self.assertEqual(song.info["warnings"] & 1, 1)  # MGM_WARNING_TRUNCATED
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            mgm.Song(walk)
        self.assertEqual(caught, [])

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
                ("cut in its header", walk[:200], mgm.TRUNCATED, "ends inside its header"),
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

class FileErrors(unittest.TestCase):
    def test_files_that_cannot_be_read_raise_the_oserror_open_gives(self):
        with tempfile.TemporaryDirectory() as tmp:
            plain = pathlib.Path(tmp, "plain.xm")
            plain.write_bytes(WALK.read_bytes())
            cases = [
                ("missing", pathlib.Path(tmp, "none.xm"), FileNotFoundError, errno.ENOENT),
                ("a folder", pathlib.Path(tmp), IsADirectoryError, errno.EISDIR),
                ("below a file", plain / "inner.xm", NotADirectoryError, errno.ENOTDIR),
            ]
            for name, path, kind, code in cases:
                for source in (path, str(path)):
                    with self.subTest(name, source=type(source).__name__):
                        with self.assertRaises(kind) as caught:
                            mgm.Song(source)
                        self.assertIsInstance(caught.exception, OSError)
                        self.assertEqual(caught.exception.errno, code)
                        self.assertEqual(caught.exception.filename, str(path))


class Properties(unittest.TestCase):
    def test_rate_channels_duration_warnings(self):
        for rate in (48000, 22050):
            with self.subTest(rate=rate), mgm.Song(WALK, sample_rate=rate) as song:
                self.assertEqual(song.sample_rate, rate)
                self.assertEqual(song.channels, 8)
                self.assertAlmostEqual(song.duration, 30.72)
                self.assertEqual(song.warnings, 0)
                self.assertEqual(len(song.render()), round(song.duration * rate))
        song = mgm.Song(DALI)
        self.assertEqual((song.channels, song.duration), (4, 84.48))
        song.close()
        for name in ("sample_rate", "channels", "duration", "warnings"):
            with self.subTest(name), self.assertRaisesRegex(ValueError, "closed"):
                getattr(song, name)

    def test_a_module_without_its_id_text_loads_with_a_warning(self):
        odd = b"Extended Modulx: " + WALK.read_bytes()[17:]
        with self.assertWarns(UserWarning) as caught:
            song = mgm.Song(odd)
        with song, mgm.Song(WALK) as plain:
            self.assertEqual(song.warnings, 2)  # MGM_WARNING_ID_TEXT
            self.assertNotEqual(song.info["warning"], "")
            self.assertEqual(str(caught.warning), song.info["warning"])
            self.assertTrue(np.array_equal(song.render(), plain.render()))

    def test_typed(self):
        package = pathlib.Path(mgm.__file__).parent
        self.assertTrue((package / "py.typed").exists())
        hints = typing.get_type_hints(mgm.Song.blocks)
        self.assertEqual(hints["frames"], int)
        self.assertEqual(typing.get_type_hints(mgm.Song.render)["return"], np.ndarray)


class RenderControls(unittest.TestCase):
    def test_interpolation_equals_xm_render_and_refusals_change_nothing(self):
        with mgm.Song(WALK) as song:
            self.assertEqual(song.interpolation, "linear")
            linear = song.render(48000)
        for kind in ("nearest", "cubic", "sinc"):
            with self.subTest(kind), mgm.Song(WALK) as song:
                song.interpolation = kind
                self.assertEqual(song.interpolation, kind)
                got = song.render()
                self.assertTrue(np.array_equal(got, xm_render(WALK, "--interpolation", kind)))
                self.assertFalse(np.array_equal(got[:48000], linear))
                for bad in ("bicubic", 4, None, "Sinc"):
                    with self.assertRaises(ValueError):
                        song.interpolation = bad
                self.assertEqual(song.interpolation, kind)

    def test_gain_tempo_pitch_separation_read_back_and_refuse(self):
        cases = [  # property, a good value, refused values
            ("gain_millibel", -602, [-10001, 2001, 2**40]),
            ("tempo_factor", 1.5, [0.0, -1.0, 4.01, float("nan"), float("inf")]),
            ("pitch_factor", 0.5, [0.0, 0.2, 5, float("nan")]),
            ("stereo_separation", 150, [-1, 201, 2**40]),
        ]
        with mgm.Song(WALK) as song:
            defaults = {"gain_millibel": 0, "tempo_factor": 1.0, "pitch_factor": 1.0, "stereo_separation": 100}
            for name, good, refused in cases:
                with self.subTest(name):
                    self.assertEqual(getattr(song, name), defaults[name])
                    setattr(song, name, good)
                    self.assertEqual(getattr(song, name), good)
                    for bad in refused:
                        with self.assertRaises(ValueError):
                            setattr(song, name, bad)
                        self.assertEqual(getattr(song, name), good)
                    with self.assertRaises(TypeError):
                        setattr(song, name, "1")
            self.assertAlmostEqual(song.duration, 30.72 / 1.5, places=2)
        with mgm.Song(WALK) as song:
            song.stereo_separation = 0
            both = song.render(48000)
            self.assertTrue(np.array_equal(both[:, 0], both[:, 1]))

    def test_channel_volume(self):
        with mgm.Song(WALK) as song, mgm.Song(WALK) as muted:
            self.assertEqual([song.channel_volume(c) for c in range(8)], [64] * 8)
            song.set_channel_volume(3, 0)
            self.assertEqual(song.channel_volume(3), 0)
            for bad in (-1, 65, 2**40):
                with self.assertRaises(ValueError):
                    song.set_channel_volume(3, bad)
            self.assertEqual(song.channel_volume(3), 0)
            with self.assertRaises(IndexError):
                song.set_channel_volume(8, 10)
            with self.assertRaises(IndexError):
                song.channel_volume(-1)
            muted.mute(3)
            # At 0 the channel sounds as muted, but for the ramps' residue.
            difference = np.abs(song.render().astype(np.int32) - muted.render())
            self.assertLessEqual(difference[1024:].max(), 2)

    def test_mono_is_the_mean_of_both_sides(self):
        with mgm.Song(DALI) as stereo, mgm.Song(DALI) as mono:
            both = stereo.render(30000).astype(np.int32)
            one = mono.render_mono(30000)
            self.assertEqual((one.dtype, one.shape), (np.int16, (30000,)))
            self.assertLessEqual(np.abs(one - (both[:, 0] + both[:, 1]) / 2).max(), 1.0)
            self.assertEqual(mono.render_mono(10, dtype="float32").dtype, np.float32)
            with self.assertRaises(ValueError):
                mono.render_mono(-1)


class Blocks(unittest.TestCase):
    def test_blocks_join_to_the_whole_song(self):
        for dtype in ("int16", "float32"):
            with mgm.Song(WALK) as song:
                whole = song.render(dtype=dtype)
            for frames in (1024, 777, 20000, 1):
                if frames == 1 and dtype == "float32":
                    continue
                with self.subTest(dtype=dtype, frames=frames), mgm.Song(WALK) as song:
                    blocks = list(song.blocks(frames, dtype=dtype))
                    self.assertTrue(all(len(b) == frames for b in blocks[:-1]))
                    self.assertTrue(0 < len(blocks[-1]) <= frames)
                    self.assertTrue(all(b.dtype == np.dtype(dtype) for b in blocks))
                    self.assertTrue(np.array_equal(np.concatenate(blocks), whole))
                    self.assertEqual(len(song.render(10)), 0)
                    self.assertEqual(list(song.blocks(frames)), [])
        for bad in (0, -1, 1.5, True):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                next(mgm.Song(WALK).blocks(bad))

    def test_what_is_asked_between_pieces_sees_exactly_the_frames_handed_out(self):
        # Reading ahead must not show: the state after k pieces, a mute, a
        # repeat change, a seek or a render() in between give what renders
        # into the caller's buffer (which never read ahead) give.
        def into(song, frames):
            out = np.zeros((frames, 2), np.int16)
            return out[:song.render_into(out)]

        def exact(k, action):
            with mgm.Song(DALI) as song:
                for _ in range(k):
                    into(song, 1024)
                seen = action(song)
                rest = [into(song, 1 << 20)]
                while len(rest[-1]) > 0:
                    rest.append(into(song, 1 << 20))
                return seen, np.concatenate(rest)

        def by_blocks(k, action):
            with mgm.Song(DALI) as song:
                it = song.blocks(1024)
                head = [next(it) for _ in range(k)]
                seen = action(song)
                rest = np.concatenate([song.render(333)] + list(it))
                return seen, rest

        def by_render(k, action):
            with mgm.Song(DALI) as song:
                for _ in range(k):
                    song.render(1024)
                seen = action(song)
                rest = [song.render(1024)]
                while len(rest[-1]) > 0:
                    rest.append(song.render(1024))
                return seen, np.concatenate(rest)

        cases = [
            ("state", lambda s: s.state),
            ("mute", lambda s: s.mute(1)),
            ("repeat", lambda s: setattr(s, "repeat", 1)),
            ("seek", lambda s: s.seek(3.5)),
            ("nothing", lambda s: None),
        ]
        for k in (1, 5, 17, 64, 70):
            for name, action in cases:
                seen_exact, rest_exact = exact(k, action)
                for way in (by_blocks, by_render):
                    with self.subTest(name, pieces=k, way=way.__name__):
                        seen, rest = way(k, action)
                        self.assertEqual(seen, seen_exact)
                        self.assertEqual(rest.shape, rest_exact.shape)
                        self.assertTrue(np.array_equal(rest, rest_exact))


def read_xm_patterns(data):
    """The cells of every stored pattern, read from the file as the XM format
    document describes it: (rows, channels, 5) arrays."""
    header_size, = struct.unpack_from("<I", data, 60)
    channels, patterns = struct.unpack_from("<HH", data, 68)
    at = 60 + header_size
    out = []
    for _ in range(patterns):
        length, = struct.unpack_from("<I", data, at)
        rows, packed = struct.unpack_from("<HH", data, at + 5)
        cells = np.zeros((rows, channels, 5), np.uint8)
        pos, end, i = at + length, at + length + packed, 0
        while pos < end and i < rows * channels:
            first = data[pos]
            if first & 0x80:
                pos += 1
                for bit in range(5):
                    if first & (1 << bit):
                        cells[i // channels, i % channels, bit] = data[pos]
                        pos += 1
            else:
                cells[i // channels, i % channels] = list(data[pos:pos + 5])
                pos += 5
            i += 1
        out.append(cells)
        at += length + packed
    return out


class Contents(unittest.TestCase):
    def test_patterns_and_cells_are_the_files(self):
        for module in (WALK, DALI):
            expected = read_xm_patterns(module.read_bytes())
            with self.subTest(module.name), mgm.Song(module) as song:
                patterns = song.patterns
                self.assertEqual(len(patterns), song.info["patterns"])
                for p, cells in enumerate(expected):
                    got = patterns[p]
                    self.assertEqual((got.index, got.rows, got.stored), (p, cells.shape[0], True))
                    self.assertEqual(got.cells.shape, cells.shape[:2])
                    self.assertEqual(got.cells.dtype, mgm.CELL_DTYPE)
                    as_bytes = np.stack([got.cells[f] for f in mgm.CELL_DTYPE.names], axis=-1)
                    self.assertTrue(np.array_equal(as_bytes, cells), f"pattern {p}")
                self.assertTrue(np.array_equal(song.pattern(1).cells, patterns[1].cells))
                for bad, kind in ((-1, IndexError), (len(patterns), IndexError), ("0", TypeError)):
                    with self.assertRaises(kind):
                        song.pattern(bad)

    def test_instruments_and_samples_are_what_xm_info_reads(self):
        if not XM_INFO:
            raise unittest.SkipTest("MG_XM_INFO is not set")
        for module in (WALK, DALI):
            told = json.loads(subprocess.run([XM_INFO, "--json", str(module)], check=True,
                                             capture_output=True, text=True).stdout)
            with self.subTest(module.name), mgm.Song(module) as song:
                instruments = song.instruments
                self.assertEqual(len(instruments), song.info["instruments"])
                self.assertEqual(len(song.samples), song.info["samples"])
                by_number = {i.index + 1: i for i in instruments}
                for entry in told["instruments"]:
                    got = by_number[entry["number"]]
                    self.assertEqual(got.name, entry["name"])
                    self.assertEqual(got.fadeout, entry["fadeout"])
                    self.assertEqual(got.volume_envelope.on, entry["volume_envelope"]["on"])
                    self.assertEqual([list(p) for p in got.volume_envelope.points],
                                     [list(p) for p in entry["volume_envelope"]["points"]])
                    self.assertEqual(len(got.samples), len(entry["samples"]))
                    for sample, e in zip(got.samples, entry["samples"]):
                        self.assertEqual((sample.length, sample.loop_start, sample.loop_length, sample.bits,
                                          sample.volume, sample.finetune, sample.panning, sample.relative_note),
                                         (e["length"], e["loop_start"], e["loop_length"], e["bits"], e["volume"],
                                          e["finetune"], e["panning"], e["relative_note"]))
                    self.assertEqual(len(got.keymap), 96)


class Quiet(unittest.TestCase):
    def test_an_unknown_kernel_choice_is_ignored_without_a_word(self):
        # The choice is read once per process: a process of its own.
        code = ("import molten_glass_music as m, numpy as np, sys\n"
                f"s = m.Song({str(WALK)!r})\n"
                "sys.stdout.buffer.write(s.render().tobytes())")
        # The package under test, whichever it is (this tree's or the wheel's).
        env = dict(os.environ, MG_MIX_KERNELS="neon", PYTHONPATH=str(pathlib.Path(mgm.__file__).parents[1]))
        done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                              cwd=tempfile.gettempdir(), check=True)
        self.assertEqual(done.stderr, b"")
        with mgm.Song(WALK) as song:
            self.assertEqual(done.stdout, song.render().tobytes())


class RecordLayout(unittest.TestCase):
    def test_the_ctypes_records_are_the_c_ones(self):
        # A record smaller than the C one would let the library write past it.
        if not RECORD_LAYOUT:
            raise unittest.SkipTest("MG_RECORD_LAYOUT is not set")
        from molten_glass_music import _library
        layout = json.loads(subprocess.run([RECORD_LAYOUT], check=True, capture_output=True, text=True).stdout)
        self.assertEqual(set(layout), set(_library.RECORDS))
        for name, c in layout.items():
            record = _library.RECORDS[name]
            with self.subTest(name):
                self.assertEqual(ctypes.sizeof(record), c["size"])
                fields = {f[0].rstrip("_"): getattr(record, f[0]).offset for f in record._fields_}
                self.assertEqual(fields, c["fields"])


if __name__ == "__main__":
    unittest.main()
