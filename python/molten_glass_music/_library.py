"""Finding and declaring the shared player library (ctypes)."""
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
    _fields_ = [("code", ctypes.c_int), ("message", ctypes.c_char * 128)]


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
        ("format", ctypes.c_int),
        ("format_name", ctypes.c_char * 48),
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
    ]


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
    lib.mgm_render_s16.restype = ctypes.c_size_t
    lib.mgm_render_s16.argtypes = [P, ctypes.POINTER(ctypes.c_int16), ctypes.c_size_t]
    lib.mgm_render_f32.restype = ctypes.c_size_t
    lib.mgm_render_f32.argtypes = [P, ctypes.POINTER(ctypes.c_float), ctypes.c_size_t]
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
    lib.mgm_set_repeat.restype = None
    lib.mgm_set_repeat.argtypes = [P, ctypes.c_int32]
    lib.mgm_set_channel_mute.restype = None
    lib.mgm_set_channel_mute.argtypes = [P, ctypes.c_uint32, ctypes.c_int]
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
