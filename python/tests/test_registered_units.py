"""Units a test declares in its own source (tests/units/test_units.cpp),
registered with one line each: through the test suite's module of them,
eos80.process runs the test's step by its keyword to the bytes the
command with them writes, refuses a bad value with the command's message
in Python's spelling, and eos80.profile writes the test's derived
columns."""
import subprocess

import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")

CAST = ("* Sea-Bird SBE 9 Data File:\n# nquan = 3\n# nvalues = 4\n# units = specified\n"
        "# name 0 = prDM: Pressure, Digiquartz [db]\n"
        "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
        "# name 2 = sal00: Salinity, Practical [PSU]\n"
        "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n"
        "      1.000    20.0000    35.0000\n      2.000    19.0000    34.9000\n"
        "      3.000    18.0000    34.8000\n      4.000    17.5000    34.7000\n")


@pytest.fixture
def units(test_units, monkeypatch, tmp_path):
    tool, module = test_units
    monkeypatch.setattr(eos80.cast, "_cast", module)
    monkeypatch.setattr(eos80.processing, "_cast", module)
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    monkeypatch.setenv("TZ", "UTC0")
    (tmp_path / "in.cnv").write_text(CAST)
    return tool, module, tmp_path


def test_the_tests_step_runs_by_its_keyword_to_the_commands_bytes(units):
    tool, _, where = units
    ds = eos80.read_cnv(where / "in.cnv")
    out = eos80.process(ds, multiply="t090C=2")
    assert list(out["t090C"].values) == [40.0, 38.0, 36.0, 35.0]
    eos80.write_cnv(out, where / "py.cnv")
    subprocess.run([tool, "process", "in.cnv", "--multiply", "t090C=2", "--output", "out.cnv"],
                   cwd=where, check=True, capture_output=True,
                   env={"SOURCE_DATE_EPOCH": "0", "TZ": "UTC0"})
    assert (where / "py.cnv").read_bytes() == (where / "out.cnv").read_bytes()
    assert "# multiply_factor = t090C 2" in out.attrs["processing"]


def test_a_bad_value_of_the_tests_step_is_refused_in_pythons_spelling(units):
    _, _, where = units
    ds = eos80.read_cnv(where / "in.cnv")
    with pytest.raises(ValueError, match='^multiply: "t090C" is not COLUMN=FACTOR$'):
        eos80.process(ds, multiply="t090C")
    with pytest.raises(ValueError, match="^dataset: multiply: no column c0S/m; the columns are "):
        eos80.process(ds, multiply="c0S/m=2")


def test_the_tests_derived_columns_come_out_of_profile(units):
    _, module, where = units
    ds = eos80.read_cnv(where / "in.cnv")
    p = eos80.profile(ds, latitude=0)
    assert np.array_equal(p["pressure_in_bar"].values, ds["prDM"].values / 10)
    assert np.array_equal(p["density_of_means"].values, p["density"].values)
    assert p["pressure_in_bar"].attrs["units"] == "bar"
    # Along the cast: the pressures two rows each side, fewer at the ends.
    P = ds["prDM"].values
    assert np.array_equal(p["pressure_spread"].values,
                          [P[min(i + 2, len(P) - 1)] - P[max(i - 2, 0)] for i in range(len(P))])
    names = [row[0] for row in module.derived_columns()]
    assert names[-3:] == ["pressure_spread", "pressure_in_bar", "density_of_means"]
