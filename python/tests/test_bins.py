"""eos80.bin_average and eos80.split: the command's Bin Average and Split on
the same C++ code, to the last bit of `seawater process`, and the vendor's
own files reproduced."""
import io
import re
import subprocess
import warnings

import numpy as np
import pytest

import eos80
from conftest import ROOT

xr = pytest.importorskip("xarray")

VENDOR = ROOT.parent / "shared" / "casts" / "vendor"
CROPPED = VENDOR / "SBE19plus_01906398_2019_07_15_0033_cropped.cnv"


@pytest.fixture
def cropped():
    if not CROPPED.exists():
        pytest.skip(f"the vendor's file {CROPPED} is absent")
    return CROPPED


def process_csv(tool, path, args, tmp_path):
    out = tmp_path / "out.csv"
    subprocess.run([tool, "process", str(path), *args, "--output", str(out)], check=True,
                   capture_output=True, text=True)
    return np.genfromtxt(out, delimiter=",", names=True, deletechars="", dtype=np.float64)


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


def vendor_rows(path):
    text = path.read_text(encoding="latin-1")
    return np.genfromtxt(io.StringIO(text[text.index("*END*") + 6:]), dtype=np.float64)


CASES = [
    (["--bin", "2", "--cast", "both"], dict(size=2, cast="both"), "binavg"),
    (["--bin", "2", "--cast", "up", "--interpolate", "--surface-bin", "0,1,0.5"],
     dict(size=2, cast="up", interpolate=True, surface_bin=(0, 1, 0.5)),
     "binavg_upcast_interp_surface"),
    (["--bin", "3", "--cast", "both", "--interpolate"],
     dict(size=3, cast="both", interpolate=True), "binavg_interp_bin3"),
    (["--bin", "10", "--bin-type", "seconds", "--include-flagged"],
     dict(size=10, bin_type="seconds", include_flagged=True), "binavg_time"),
    (["--bin", "10", "--bin-type", "scans"], dict(size=10, bin_type="scans"), "binavg_scan"),
    (["--bin", "1", "--cast", "down", "--skip", "30", "--min-samples", "4",
      "--max-samples", "9"],
     dict(size=1, cast="down", skip=30, min_samples=4, max_samples=9), None),
]


@pytest.mark.parametrize("args,keywords,vendor", CASES)
def test_bin_average_is_the_commands_to_the_last_bit(tool, cropped, tmp_path, args, keywords,
                                                     vendor):
    table = process_csv(tool, cropped, args, tmp_path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        out = eos80.bin_average(eos80.read_cnv(cropped), **keywords)
    assert table.size >= 5
    for name in table.dtype.names:
        assert same_bits(out[name].values, table[name]), name
    assert out["nbin"].dtype == np.int64
    assert [v for v in out.variables if v != "bin_pressure"][-3:] == ["tv290C", "nbin", "flag"]
    assert list(out.dims) == ["prdM"]
    assert f"# binavg_binsize = {keywords['size']}" in out.attrs["processing"]
    if vendor is not None:
        # The vendor's printed values, within half a unit of their last digit.
        want = vendor_rows(VENDOR / f"{CROPPED.stem}_{vendor}.cnv")
        assert want.shape[0] == out.sizes[list(out.dims)[0]]
        assert (out["nbin"].values == want[:, 4]).all()
        for k, (name, decimals) in enumerate([("timeS", 3), ("c0mS/cm", 6), ("prdM", 3),
                                              ("tv290C", 4)]):
            assert np.all(np.abs(out[name].values - want[:, k]) <= 0.5e-0 * 10.0 ** -decimals
                          * (1 + 1e-9)), name


def test_bin_average_dataset(cropped):
    with pytest.warns(UserWarning, match="left out of the bins: 31 scans above the first bin"):
        out = eos80.bin_average(eos80.read_cnv(cropped), 2, cast="both", interpolate=True)
    assert list(out.dims) == ["prdM"]
    assert out["bin_pressure"].dims == ("prdM",)
    assert out["bin_pressure"].values[10] == 22.0
    assert out["prdM"].values[10] == 22.0
    assert list(out.variables) == ["timeS", "c0mS/cm", "prdM", "tv290C", "nbin", "flag",
                                   "bin_pressure"]
    assert out["prdM"].attrs["units"] == "db"
    assert out.attrs["interval"] == "decibars: 2"
    processing = out.attrs["processing"]
    assert processing[0] == "bin_average(size=2, cast='both', interpolate=True)"
    assert processing[1].startswith("# binavg_date = ")
    assert processing[2:] == [f"# binavg_in = {CROPPED.name}", "# binavg_bintype = decibars",
                              "# binavg_binsize = 2", "# binavg_excl_bad_scans = yes",
                              "# binavg_skipover = 0", "# binavg_omit = 0",
                              "# binavg_min_scans_bin = 1",
                              "# binavg_max_scans_bin = 2147483647",
                              "# binavg_surface_bin = no, min = 0.000, max = 1.000, value = 0.500"]
    with pytest.raises(ValueError, match="interpolate: is for pressure and depth bins"):
        eos80.bin_average(eos80.read_cnv(cropped), 10, bin_type="scans", interpolate=True)
    with pytest.raises(ValueError, match='bin_type: "hours" is not pressure, depth, scans'):
        eos80.bin_average(eos80.read_cnv(cropped), 10, bin_type="hours")


@pytest.mark.parametrize("cast", ["down", "up"])
def test_split_is_the_vendors(tool, cropped, tmp_path, cast):
    table = process_csv(tool, cropped, ["--cast", cast, "--include-flagged"], tmp_path)
    out = eos80.split(eos80.read_cnv(cropped), cast, include_flagged=True)
    want = vendor_rows(VENDOR / f"{CROPPED.stem}_{cast}cast.cnv")
    assert out.sizes["prdM"] == want.shape[0] == table.size
    for name in table.dtype.names:
        assert same_bits(out[name].values, table[name]), name
    assert same_bits(out["prdM"].values, want[:, 2])
    assert out.attrs["processing"][0] == f"split(cast='{cast}', include_flagged=True)"
    assert out.attrs["processing"][-1] == "# split_excl_bad_scans = no"
    with pytest.raises(ValueError, match="is not down or up"):
        eos80.split(eos80.read_cnv(cropped), "both")


def test_depth_bins_centre_in_metres():
    ds = xr.Dataset({"temperature": ("pressure", [2.0, 2.0]), "salinity": ("pressure", [35.0, 35.0])},
                    coords={"pressure": [1.0, 3.0]})
    out = eos80.profile(ds, bin=1, bin_type="depth", latitude=45)
    assert out["bin_depth"].attrs["units"] == "m"
    assert out["bin_depth"].attrs["standard_name"] == "depth"
    binned = eos80.profile(ds, bin=1)
    assert binned["bin_pressure"].attrs["units"] == "dbar"


def test_split_seeks_the_deepest_among_unflagged_scans(tmp_path):
    # The deepest scan (2.9 dbar) is flagged: the downcast ends at 2.4 dbar,
    # with the flagged scans before it kept.
    path = tmp_path / "flagged.cnv"
    path.write_text("* Sea-Bird SBE 9 Data File:\n# nquan = 4\n"
                    "# name 0 = prDM: Pressure, Digiquartz [db]\n"
                    "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
                    "# name 2 = c0S/m: Conductivity [S/m]\n# name 3 = flag:  0.000e+00\n"
                    "# bad_flag = -9.990e-29\n*END*\n"
                    "  1.200 10.0 4.0 0.000e+00\n  1.400 11.0 4.1 -9.990e-29\n"
                    "  2.900 14.0 4.4 -9.990e-29\n  2.400 15.0 4.5 0.000e+00\n"
                    "  1.300 16.0 4.6 0.000e+00\n")
    ds = eos80.read_cnv(path)
    down = eos80.split(ds, "down")
    assert list(down["t090C"].values) == [10.0, 11.0, 14.0, 15.0]
    assert np.isnan(down["flag"].values[1])
    assert list(eos80.split(ds, "down", include_flagged=True)["t090C"].values) == \
        [10.0, 11.0, 14.0]
    with pytest.warns(UserWarning, match="2 scans flagged"):
        binned = eos80.bin_average(ds, 1, cast="both")
    assert list(binned["nbin"].values) == [1, 1, 1]


def command_cnv(tool, path, args, out, env):
    """`seawater process` of the file by its bare name where it is (the name
    read_cnv keeps for # binavg_in), its .cnv at `out`; its standard error."""
    r = subprocess.run([tool, "process", path.name, *args, "--output", str(out)], check=True,
                       cwd=path.parent, env=env, capture_output=True, text=True)
    return r.stderr


@pytest.mark.parametrize("args,keywords,vendor", CASES)
def test_write_cnv_of_bins_is_the_commands_file(tool, cropped, tmp_path, monkeypatch, args,
                                                keywords, vendor):
    # The bins' .cnv: the header's interval and binavg lines, nbin before the
    # flag and each column printed as the command prints it, no centre.
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "86400")
    monkeypatch.setenv("TZ", "UTC")
    import os

    command_cnv(tool, cropped, args, tmp_path / "command.cnv", os.environ)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        out = eos80.bin_average(eos80.read_cnv(cropped), **keywords)
    eos80.write_cnv(out, tmp_path / "python.cnv")
    assert (tmp_path / "python.cnv").read_bytes() == (tmp_path / "command.cnv").read_bytes()
    # Loop Edit after the bins goes as it goes over the command's own file:
    # refused after pressure bins, which have no time between them.
    edits = [subprocess.run([tool, "process", str(tmp_path / f), "--loop-edit", "0.1"],
                            capture_output=True, text=True) for f in ("python.cnv",
                                                                      "command.cnv")]
    assert edits[0].returncode == edits[1].returncode
    assert edits[0].stderr.replace("python.cnv", "command.cnv") == edits[1].stderr
    if "bin_type" not in keywords:
        assert edits[0].returncode == 2
        assert "not seconds between scans" in edits[0].stderr


def test_a_binned_dataset_through_a_step_is_written_as_its_bins(cropped, tmp_path):
    # The centre labels the rows; it is no column of the file, whichever
    # way the Dataset came.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        out = eos80.process(eos80.read_cnv(cropped), bin=2, cast="both")
    eos80.write_cnv(out, tmp_path / "bins.cnv")
    back = eos80.read_cnv(tmp_path / "bins.cnv")
    assert list(back.variables) == ["timeS", "c0mS/cm", "prdM", "tv290C", "nbin", "flag"]
    assert back.attrs["interval"] == "decibars: 2"
    assert same_bits(back["nbin"].values, out["nbin"].values)


def warnings_of(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call()
    return [str(w.message) for w in caught if issubclass(w.category, UserWarning)]


def test_the_commands_notes_are_warnings_with_its_lines(tool, cropped, tmp_path):
    import os

    # The deepest scan, where the upcast starts, is the file's line 702.
    line = cropped.read_text(encoding="latin-1").splitlines()[701].split()
    assert line[2] == "22.513"
    notes = [
        # Bin Average's note, from process and from profile (whose Dataset
        # is the NetCDF file's); profile's of the latitude, spelt as Python
        # spells the option, and of the feature type.
        ("process", ["--bin", "2"], "cnv", lambda ds: eos80.bin_average(ds, 2)),
        ("process", ["--bin", "1", "--cast", "up"], "cnv",
         lambda ds: eos80.bin_average(ds, 1, cast="up")),
        ("profile", ["--bin", "2"], "nc", lambda ds: eos80.profile(ds, bin=2.0)),
        ("profile", [], "nc", lambda ds: eos80.profile(ds)),
    ]
    for command, args, suffix, call in notes:
        r = subprocess.run([tool, command, cropped.name, *args, "--output",
                            str(tmp_path / f"out.{suffix}")], cwd=cropped.parent,
                           capture_output=True, text=True, env=os.environ)
        assert r.returncode == 0, r.stderr
        # The command's notes, the options spelt as keywords, but for how
        # the position is given.
        said = [line.split(": ", 2)[2].split(" (give --latitude")[0]
                .replace("--latitude", "latitude=") for line in r.stderr.splitlines()]
        warned = warnings_of(lambda: call(eos80.read_cnv(cropped)))
        assert said, args
        assert [w.split(" (set the Dataset's")[0] for w in warned] == said, args
    assert any("22.513 dbar at line 702" in w for w in
               warnings_of(lambda: eos80.bin_average(eos80.read_cnv(cropped), 2)))


def test_write_cnv_will_not_write_over_the_file_read(cropped, tmp_path):
    import os
    import shutil

    path = tmp_path / "cast.cnv"
    shutil.copyfile(cropped, path)
    os.link(path, tmp_path / "linked.cnv")
    os.symlink(path, tmp_path / "symbolic.cnv")
    ds = eos80.read_cnv(path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        results = [eos80.loop_edit(ds, 0.25), eos80.bin_average(ds, 2), eos80.split(ds, "down")]
    for out in results:
        for target in (path, tmp_path / "linked.cnv", tmp_path / "symbolic.cnv",
                       f"{tmp_path}/./cast.cnv"):
            with pytest.raises(ValueError, match=f"^write_cnv: {re.escape(str(target))} would "
                                                 f"replace the input, {re.escape(str(path))}$"):
                eos80.write_cnv(out, target)
    assert path.read_bytes() == cropped.read_bytes()
    # Elsewhere it writes; a file only of the same name is no input.
    eos80.write_cnv(results[0], tmp_path / "edited.cnv")
    other = tmp_path / "other"
    other.mkdir()
    shutil.copyfile(cropped, other / "cast.cnv")
    eos80.write_cnv(results[0], other / "cast.cnv")
    assert (other / "cast.cnv").read_bytes() == (tmp_path / "edited.cnv").read_bytes()
