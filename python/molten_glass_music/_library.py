"""Finding and declaring the shared player library (ctypes).

The records mirror mgm.h field for field, reserved space included (the
library writes whole records); tests/python checks them against the C
layout."""
import ctypes
import ctypes.util
import os
import threading

SONAME = "libmolten-glass-music.so.1"
ENV_VAR = "MOLTEN_GLASS_MUSIC_LIBRARY"
MAX_CHANNELS = 64


class Options(ctypes.Structure):
    _fields_ = [("sample_rate", ctypes.c_uint32), ("repeat", ctypes.c_int32)]


class Error(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("message", ctypes.c_char * 128),
                ("warnings", ctypes.c_uint32), ("reserved", ctypes.c_uint32 * 7)]


class Info(ctypes.Structure):
    _fields_ = [
        ("title", ctypes.c_char * 21),
        ("tracker", ctypes.c_char * 21),
        ("channels", ctypes.c_uint32),
        ("orders", ctypes.c_uint32),
        ("patterns", ctypes.c_uint32),
        ("instruments", ctypes.c_uint32),
        ("samples", ctypes.c_uint32),
        ("restart_order", ctypes.c_uint32),
        ("initial_speed", ctypes.c_uint32),
        ("initial_bpm", ctypes.c_uint32),
        ("linear_frequencies", ctypes.c_int),
        ("sample_rate", ctypes.c_uint32),
        ("duration_seconds", ctypes.c_double),
        ("memory_bytes", ctypes.c_size_t),
        ("order_table", ctypes.c_uint8 * 256),
        ("warnings", ctypes.c_uint32),
        ("warning", ctypes.c_char * 128),
        ("format", ctypes.c_int32),
        ("format_name", ctypes.c_char * 48),
        ("reserved", ctypes.c_uint32 * 51),
    ]


# mgm.h's MGM_FORMAT_* by number, as info()'s "format" names them.
FORMATS = {1: "xm", 2: "mod", 3: "s3m", 4: "it"}


class ChannelState(ctypes.Structure):
    _fields_ = [
        ("note", ctypes.c_uint32),
        ("instrument", ctypes.c_uint32),
        ("volume", ctypes.c_uint32),
        ("panning", ctypes.c_uint32),
        ("level", ctypes.c_uint32),
        ("muted", ctypes.c_int),
        ("level_left", ctypes.c_uint32),
        ("level_right", ctypes.c_uint32),
        ("frequency_hz", ctypes.c_float),
        ("sample", ctypes.c_uint32),
        ("sample_position", ctypes.c_uint32),
        ("reserved", ctypes.c_uint32 * 3),
    ]


class State(ctypes.Structure):
    _fields_ = [
        ("order", ctypes.c_uint32),
        ("pattern", ctypes.c_uint32),
        ("row", ctypes.c_uint32),
        ("tick", ctypes.c_uint32),
        ("speed", ctypes.c_uint32),
        ("bpm", ctypes.c_uint32),
        ("pass_", ctypes.c_uint32),
        ("ended", ctypes.c_int),
        ("position_seconds", ctypes.c_double),
        ("channels", ctypes.c_uint32),
        ("channel", ChannelState * MAX_CHANNELS),
        ("voices", ctypes.c_uint32),
        ("reserved", ctypes.c_uint32 * 31),
    ]


class Envelope(ctypes.Structure):
    _fields_ = [
        ("points", ctypes.c_uint32),
        ("x", ctypes.c_uint16 * 12),
        ("y", ctypes.c_uint16 * 12),
        ("on", ctypes.c_int),
        ("sustain_on", ctypes.c_int),
        ("loop_on", ctypes.c_int),
        ("sustain", ctypes.c_uint32),
        ("loop_start", ctypes.c_uint32),
        ("loop_end", ctypes.c_uint32),
    ]


class InstrumentRecord(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * 23),
        ("samples", ctypes.c_uint32),
        ("fadeout", ctypes.c_uint32),
        ("volume_envelope", Envelope),
        ("panning_envelope", Envelope),
        ("vibrato_type", ctypes.c_uint32),
        ("vibrato_sweep", ctypes.c_uint32),
        ("vibrato_depth", ctypes.c_uint32),
        ("vibrato_rate", ctypes.c_uint32),
        ("keymap", ctypes.c_uint8 * 96),
        ("reserved", ctypes.c_uint32 * 32),
    ]


class SampleRecord(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * 23),
        ("length", ctypes.c_uint32),
        ("loop_start", ctypes.c_uint32),
        ("loop_length", ctypes.c_uint32),
        ("loop_type", ctypes.c_uint32),
        ("bits", ctypes.c_uint32),
        ("packed", ctypes.c_int),
        ("volume", ctypes.c_uint32),
        ("finetune", ctypes.c_int32),
        ("panning", ctypes.c_uint32),
        ("relative_note", ctypes.c_int32),
        ("reserved", ctypes.c_uint32 * 16),
    ]


class PatternRecord(ctypes.Structure):
    _fields_ = [
        ("rows", ctypes.c_uint32),
        ("packed_bytes", ctypes.c_uint32),
        ("stored", ctypes.c_int),
        ("has_cells", ctypes.c_int),
        ("reserved", ctypes.c_uint32 * 8),
    ]


class CellRecord(ctypes.Structure):
    _fields_ = [
        ("note", ctypes.c_uint8),
        ("instrument", ctypes.c_uint8),
        ("volume", ctypes.c_uint8),
        ("effect", ctypes.c_uint8),
        ("param", ctypes.c_uint8),
    ]


# Every record by its C name, for the layout check.
RECORDS = {
    "mgm_options": Options, "mgm_error": Error, "mgm_info": Info,
    "mgm_channel_state": ChannelState, "mgm_state": State, "mgm_envelope": Envelope,
    "mgm_instrument": InstrumentRecord, "mgm_sample": SampleRecord,
    "mgm_pattern": PatternRecord, "mgm_cell": CellRecord,
}


class LibraryNotFoundError(OSError):
    """The shared library libmolten-glass-music.so.1 could not be loaded."""


def _candidates():
    """Where to look, in order: an explicit setting, the copy a wheel
    bundles next to this file, then the system's by soname."""
    explicit = os.environ.get(ENV_VAR)
    if explicit:
        return [explicit], True
    names = []
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), SONAME)
    if os.path.exists(bundled):
        names.append(bundled)
    names.append(SONAME)
    found = ctypes.util.find_library("molten-glass-music")
    if found and found not in names:
        names.append(found)
    return names, False


def _declare(lib):
    """Argument and result types of every call used. The render calls take
    the buffer's address as a plain integer (numpy's .ctypes is slow)."""
    P = ctypes.c_void_p
    lib.mgm_version.restype = ctypes.c_uint
    lib.mgm_version.argtypes = []
    for name, first in (("mgm_open_memory", ctypes.c_void_p), ("mgm_open_file", ctypes.c_char_p)):
        f = getattr(lib, name)
        f.restype = P
        f.argtypes = ([first, ctypes.c_size_t] if name == "mgm_open_memory" else [first]) + [
            ctypes.POINTER(Options), ctypes.POINTER(Error)]
    lib.mgm_close.restype = None
    lib.mgm_close.argtypes = [P]
    for name in ("mgm_render_s16", "mgm_render_f32"):
        getattr(lib, name).restype = ctypes.c_size_t
        getattr(lib, name).argtypes = [P, P, ctypes.c_size_t]
    lib.mgm_get_info.restype = ctypes.c_int
    lib.mgm_get_info.argtypes = [P, ctypes.POINTER(Info)]
    lib.mgm_get_message.restype = ctypes.c_char_p
    lib.mgm_get_message.argtypes = [P]
    lib.mgm_get_state.restype = ctypes.c_int
    lib.mgm_get_state.argtypes = [P, ctypes.POINTER(State)]
    lib.mgm_seek_seconds.restype = ctypes.c_int
    lib.mgm_seek_seconds.argtypes = [P, ctypes.c_double]
    lib.mgm_seek_order.restype = ctypes.c_int
    lib.mgm_seek_order.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32]
    lib.mgm_set_repeat.restype = ctypes.c_int
    lib.mgm_set_repeat.argtypes = [P, ctypes.c_int32]
    lib.mgm_set_channel_mute.restype = ctypes.c_int
    lib.mgm_set_channel_mute.argtypes = [P, ctypes.c_uint32, ctypes.c_int]
    lib.mgm_get_instrument.restype = ctypes.c_int
    lib.mgm_get_instrument.argtypes = [P, ctypes.c_uint32, ctypes.POINTER(InstrumentRecord)]
    lib.mgm_get_sample.restype = ctypes.c_int
    lib.mgm_get_sample.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(SampleRecord)]
    lib.mgm_get_pattern.restype = ctypes.c_int
    lib.mgm_get_pattern.argtypes = [P, ctypes.c_uint32, ctypes.POINTER(PatternRecord)]
    lib.mgm_get_cell.restype = ctypes.c_int
    lib.mgm_get_cell.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(CellRecord)]
    for name in ("mgm_render_mono_s16", "mgm_render_mono_f32"):
        getattr(lib, name).restype = ctypes.c_size_t
        getattr(lib, name).argtypes = [P, P, ctypes.c_size_t]
    # The render controls: each setter returns MGM_OK or MGM_ERROR_BAD_ARGUMENT.
    for name, value in (("gain_millibel", ctypes.c_int32), ("tempo_factor", ctypes.c_double),
                        ("pitch_factor", ctypes.c_double), ("stereo_separation_percent", ctypes.c_int)):
        setter, getter = getattr(lib, "mgm_set_" + name), getattr(lib, "mgm_get_" + name)
        setter.restype = getter.restype = ctypes.c_int
        setter.argtypes = [P, value]
        getter.argtypes = [P, ctypes.POINTER(value)]
    lib.mgm_set_interpolation.restype = ctypes.c_int
    lib.mgm_set_interpolation.argtypes = [P, ctypes.c_int]
    lib.mgm_get_interpolation.restype = ctypes.c_int
    lib.mgm_get_interpolation.argtypes = [P]
    lib.mgm_set_channel_volume.restype = ctypes.c_int
    lib.mgm_set_channel_volume.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32]
    lib.mgm_get_channel_volume.restype = ctypes.c_int
    lib.mgm_get_channel_volume.argtypes = [P, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]
    return lib


def loaded_path():
    """The file the dynamic linker took for the loaded library."""
    lib = load()
    info = _DlInfo()
    dladdr = ctypes.CDLL(None).dladdr
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    if dladdr(ctypes.cast(lib.mgm_version, ctypes.c_void_p), ctypes.byref(info)) and info.dli_fname:
        return os.path.realpath(os.fsdecode(info.dli_fname))
    return lib._name


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


_lock = threading.Lock()
_loaded = None
_holding = None


def holding_gil():
    """The same library through ctypes.PyDLL: its calls keep the GIL. For
    calls of a few microseconds (a render of 1024 frames, a query) handing
    the GIL to another thread and taking it back costs more than the call:
    with several threads busy it is what made them slower than one."""
    global _holding
    lib = load()
    with _lock:
        if _holding is None:
            _holding = _declare(ctypes.PyDLL(lib._name))
        return _holding


def load():
    """The library, loaded and declared once."""
    global _loaded
    with _lock:
        if _loaded is not None:
            return _loaded
        names, explicit = _candidates()
        reasons = []
        for name in names:
            try:
                lib = ctypes.CDLL(name)
            except OSError as e:
                reasons.append(str(e))
                continue
            if not hasattr(lib, "mgm_version"):
                reasons.append(f"{name}: no mgm_version (not the player library)")
                continue
            version = _declare(lib).mgm_version()
            if version // 10000 != 1:
                reasons.append(f"{name}: version {version // 10000}, this package needs 1")
                continue
            _loaded = lib
            return lib
        where = f"{ENV_VAR}={names[0]}" if explicit else \
            f"{SONAME} (bundled, system, or set {ENV_VAR})"
        raise LibraryNotFoundError(f"cannot load {where}: " + "; ".join(reasons))
