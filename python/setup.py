"""A wheel tagged for the platform when it bundles the shared library (any
Python 3, no extension module: the library is loaded through ctypes).
MG_WHEEL_PLATFORM names the platform tag (scripts/build-wheel sets
manylinux_2_NN_ARCH from the newest glibc symbol version the library
asks for)."""
import os

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel

BUNDLED = os.path.exists(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                      "molten_glass_music", "libmolten-glass-music.so.1"))


class BundlingDistribution(Distribution):
    def has_ext_modules(self):
        return BUNDLED


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        python, abi, platform = super().get_tag()
        if not BUNDLED:
            return python, abi, platform
        return "py3", "none", os.environ.get("MG_WHEEL_PLATFORM") or platform


setup(distclass=BundlingDistribution, cmdclass={"bdist_wheel": PlatformWheel})
