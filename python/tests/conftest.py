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


@pytest.fixture(scope="session")
def test_units():
    """The test suite's own units (tests/units/): the seawater_test_units
    command and the _cast_test_units module, which have them registered;
    SEAWATER_TEST_UNITS names the build's directory of them."""
    import glob
    import importlib

    directory = os.environ.get("SEAWATER_TEST_UNITS")
    if not directory:
        pytest.skip("SEAWATER_TEST_UNITS does not name the build's tests directory")
    found = glob.glob(os.path.join(directory, "_cast_test_units*.so"))
    if not found:
        pytest.skip(f"{directory} has no _cast_test_units module (built where numpy is found)")
    # The test build's extension, imported as a module of the package.
    import eos80
    if directory not in eos80.__path__:
        eos80.__path__.append(directory)
    module = importlib.import_module("eos80._cast_test_units")
    return os.path.join(directory, "seawater_test_units"), module
