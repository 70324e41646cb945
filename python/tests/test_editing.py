"""eos80.wild_edit and eos80.window_filter: to the last bit what `seawater
process --wild-edit` and `--window-filter` give, on the vendor's cast and
on small ones, with the vendor's edits, the flagged scans and the errors."""
import subprocess
from pathlib import Path

import numpy as np
import pytest

import eos80

pytest.importorskip("xarray")

VENDOR = Path(__file__).resolve().parents[2].parent / "shared" / "casts" / "vendor"
EXAMPLE = VENDOR / "19plus_V2_CTD-processing_example.cnv"
COLUMNS = ["tv290C", "c0S/m", "prdM", "f0", "f1", "f2", "sal00"]

# Two columns and a flag (scan 4 flagged), 4 Hz.
SMALL = """* Sea-Bird SBE 9 Data File:
# nquan = 3
# name 0 = a: a
# name 1 = b: b
# name 2 = flag:  0.000e+00
# interval = seconds: 0.25
# bad_flag = -9.990e-29
# file_type = ascii
*END*
    10.0000     0.0000  0.000e+00
    10.0000     4.0000  0.000e+00
    10.0000     8.0000  0.000e+00
    13.0000   100.0000  0.000e+00
    30.0000    16.0000 -9.990e-29
    10.0000    20.0000  0.000e+00
"""


@pytest.fixture
def example():
    if not EXAMPLE.exists():
        pytest.skip(f"the vendor's file {EXAMPLE} is absent")
    return EXAMPLE


@pytest.fixture
def small(tmp_path):
    path = tmp_path / "small.cnv"
    path.write_text(SMALL)
    return path


def command(tool, path, args, tmp_path):
    """The command's values, as exact doubles (CSV out), by column name."""
    csv = tmp_path / "out.csv"
    out = subprocess.run([tool, "process", str(path), *args, "--output", str(csv)], check=False,
                         capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    table = np.genfromtxt(csv, delimiter=",", names=True, deletechars="", dtype=np.float64)
    return {name: table[name] for name in table.dtype.names}


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


def test_wild_edit_is_the_commands(tool, example, tmp_path):
    ds = eos80.read_cnv(example)
    out = eos80.wild_edit(ds, 2, 20, 100)
    want = command(tool, example, ["--wild-edit", "2,20,100,0"], tmp_path)
    for name in COLUMNS:
        assert same_bits(out[name].values, want[name]), name
    # The vendor's six edits (its 19plus_V2_CTD-processing_example_wild_edit.cnv).
    edited = {name: sorted(np.flatnonzero(np.isnan(out[name].values)).tolist())
              for name in COLUMNS}
    assert edited == {"tv290C": [], "c0S/m": [93, 96, 97, 98, 99], "prdM": [], "f0": [],
                      "f1": [97, 98, 99, 300], "f2": [], "sal00": []}
    assert not np.isnan(ds["c0S/m"].values[93])  # the input is left alone
    lines = out.attrs["processing"]
    assert lines[0].startswith("wild_edit(nstd1=2, nstd2=20, npoints=100")
    assert "# wildedit_pass2_mindelta =  0.000e+000" in lines
    assert "# wildedit_excl_bad_scans = yes" in lines


def test_window_filter_is_the_commands(tool, example, tmp_path):
    ds = eos80.read_cnv(example)
    windows = {"tv290C": ("gaussian", 5, 1, 0.25), "c0S/m": ("cosine", 5),
               "prdM": ("median", 4), "sal00": ("triangle", 7)}
    with pytest.warns(UserWarning, match="the length 4 is even; it is raised to 5"):
        out = eos80.window_filter(ds, windows, include_flagged=True)
    args = ["--include-flagged"]
    for name, window in windows.items():
        args += ["--window-filter", name + "=" + ",".join(map(str, window))]
    want = command(tool, example, args, tmp_path)
    for name in COLUMNS:
        assert same_bits(out[name].values, want[name]), name
    assert not same_bits(out["c0S/m"].values, ds["c0S/m"].values)
    assert same_bits(out["f0"].values, ds["f0"].values)
    assert "# wfilter_action tv290C = gaussian, 5, 1, 0.25" in out.attrs["processing"]
    assert "# wfilter_excl_bad_scans = no" in out.attrs["processing"]


def test_flagged_scans_and_columns(tool, small, tmp_path):
    ds = eos80.read_cnv(small)
    # Wild Edit of a alone, flagged scans excluded: 13 is edited, the flagged 30 kept; b is
    # left alone.
    out = eos80.wild_edit(ds, 1.4, 1.4, 6, columns="a")
    assert same_bits(out["a"].values, [10, 10, 10, np.nan, 30, 10])
    assert same_bits(out["b"].values, ds["b"].values)
    # Triangle 3 (1/2, 1, 1/2) over b: the flagged scan 4 enters no window and gets its
    # neighbours' (50 + 10) / 1; included, it is an ordinary scan.
    out = eos80.window_filter(ds, {"b": ("triangle", 3)})
    assert np.allclose(out["b"].values, [0, 4, 30, (4 + 100) / 1.5, 60, 20])
    assert same_bits(out["b"].values, command(tool, small, ["--window-filter", "b=triangle,3"], tmp_path)["b"])
    out = eos80.window_filter(ds, {"b": "triangle,3"}, include_flagged=True)
    assert np.allclose(out["b"].values, [0, 4, 30, 56, 38, 20])
    assert same_bits(out["flag"].values, ds["flag"].values)


def test_errors(small):
    ds = eos80.read_cnv(small)
    with pytest.raises(ValueError, match=r"wild_edit: NPOINTS: 1 is outside \[2, 1000000\]"):
        eos80.wild_edit(ds, 2, 20, 1)
    with pytest.raises(ValueError, match="column z: Wild Edit: no such column"):
        eos80.wild_edit(ds, 2, 20, 10, columns=["a", "z"])
    with pytest.raises(ValueError, match="window_filter: z: \"hanning\" is not boxcar"):
        eos80.window_filter(ds, {"z": ("hanning", 5)})
    with pytest.raises(ValueError, match="column z: Window Filter: no such column"):
        eos80.window_filter(ds, {"z": ("boxcar", 5)})
    no_interval = ds.copy()
    del no_interval.attrs["interval"]
    with pytest.raises(ValueError, match="a gaussian window needs the sample interval"):
        eos80.window_filter(no_interval, {"a": ("gaussian", 5, 1, 0)})
