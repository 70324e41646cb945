import ctypes
import os
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def clib():
    """The built shared library, through ctypes: SEAWATER_LIBRARY names it."""
    path = os.environ.get("SEAWATER_LIBRARY")
    if not path:
        pytest.fail("SEAWATER_LIBRARY must name the built libseawater.so")
    return ctypes.CDLL(path)


@pytest.fixture(scope="session")
def tool():
    """The built seawater command: SEAWATER_TOOL names it."""
    path = os.environ.get("SEAWATER_TOOL")
    if not path:
        pytest.fail("SEAWATER_TOOL must name the built seawater command")
    return path
