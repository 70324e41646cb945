"""The vendor's steps over scans from Python: low_pass, align,
cell_thermal_mass and loop_edit are `seawater process` to the last bit, and
write_cnv writes what the command writes."""
import os
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")

VENDOR = Path(__file__).resolve().parents[3] / "shared" / "casts" / "vendor"
# The header lines that say when a step ran: fixed for both faces.
ENV = dict(os.environ, SOURCE_DATE_EPOCH="86400", TZ="UTC")

# Two sensor pairs at 4 Hz, down and up with a loop, a bad conductivity.
CNV = """* Sea-Bird SBE 9 Data File:
# nquan = 6
# nvalues = 12
# units = specified
# name 0 = prDM: Pressure, Digiquartz [db]
# name 1 = t090C: Temperature [ITS-90, deg C]
# name 2 = c0S/m: Conductivity [S/m]
# name 3 = t190C: Temperature, 2 [ITS-90, deg C]
# name 4 = c1mS/cm: Conductivity, 2 [mS/cm]
# name 5 = flag:  0.000e+00
# interval = seconds: 0.25
# bad_flag = -9.990e-29
# file_type = ascii
*END*
      1.000    20.1000   5.104841    20.1010  51.048412  0.000e+00
      1.400    20.0500   5.101234    20.0510  51.012345  0.000e+00
      1.900    19.2000   5.052000    19.2100  50.520001  0.000e+00
      2.300    18.4000 -9.990e-29    18.4200  50.010002  0.000e+00
      2.200    18.1234   4.981234    18.1300  49.812345  0.000e+00
      2.800    17.0000   4.870000    17.0100  48.700000  0.000e+00
      3.500    15.5000   4.740000    15.5200  47.400001  0.000e+00
      4.100    14.0000   4.610000    14.0100  46.100000  0.000e+00
      3.300    14.2000   4.630000    14.2100  46.300000  0.000e+00
      2.500    15.0000   4.700000    15.0100  47.000000  0.000e+00
      1.800    17.5000   4.900000    17.5100  49.000000  0.000e+00
      1.000    20.0000   5.100000    20.0100  51.000000  0.000e+00
"""


@pytest.fixture
def cast(tmp_path):
    path = tmp_path / "cast.cnv"
    path.write_bytes(CNV.encode())
    return path


def vendor(name):
    path = VENDOR / name
    if not path.exists():
        pytest.skip(f"the vendor's file {path} is absent")
    return path


def command(tool, path, args, out):
    """`seawater process` run where the file is, on its bare name (the
    name read_cnv keeps for the header's *_in lines)."""
    subprocess.run([tool, "process", path.name, *args, "--output", str(out)], check=True,
                   cwd=path.parent, env=ENV, capture_output=True)


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


def run(monkeypatch, step, ds, *args, **kwargs):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "86400")
    monkeypatch.setenv("TZ", "UTC")
    return step(ds, *args, **kwargs)


STEPS = [
    (eos80.low_pass, ({"prDM": 0.5, "t090C": 0.25},), {},
     ["--filter", "prDM=0.5", "--filter", "t090C=0.25"]),
    (eos80.align, ({"c0S/m": 0.073, "c1mS/cm": -0.3},), {},
     ["--align", "c0S/m=0.073", "--align", "c1mS/cm=-0.3"]),
    (eos80.cell_thermal_mass, (0.03, 7), {}, ["--cell-thermal-mass", "0.03,7"]),
    (eos80.loop_edit, (0.25,), {}, ["--loop-edit", "0.25"]),
    (eos80.loop_edit, (0.1,), {"percent": 20, "window": 1, "surface_soak": (1.2, 3),
                               "deck_pressure": True, "include_flagged": True},
     ["--loop-edit", "20.0%,1.0,0.1", "--surface-soak", "1.2,3", "--deck-pressure",
      "--include-flagged"]),
    (eos80.wild_edit, (2, 20, 5), {"min_delta": 0.001}, ["--wild-edit", "2,20,5,0.001"]),
    (eos80.window_filter, ({"t090C": ("gaussian", 5, 1, 0.25), "c0S/m": ("median", 3)},), {},
     ["--window-filter", "t090C=gaussian,5,1,0.25", "--window-filter", "c0S/m=median,3"]),
]


@pytest.mark.parametrize("step,args,kwargs,options", STEPS)
def test_each_step_is_the_commands_to_the_last_bit(tool, cast, tmp_path, monkeypatch, step, args,
                                                   kwargs, options):
    ds = eos80.read_cnv(cast)
    out = run(monkeypatch, step, ds, *args, **kwargs)
    # The values, as the command's CSV gives them (the shortest text that
    # reads back as the same double).
    command(tool, cast, options, tmp_path / "out.csv")
    csv = np.genfromtxt(tmp_path / "out.csv", delimiter=",", names=True, deletechars="")
    for name in csv.dtype.names:
        assert same_bits(out[name].values, csv[name]), name
    # The file, byte for byte.
    command(tool, cast, options, tmp_path / "out.cnv")
    eos80.write_cnv(out, tmp_path / "py.cnv")
    assert (tmp_path / "py.cnv").read_bytes() == (tmp_path / "out.cnv").read_bytes()
    # What the step did, in the vendor's words.
    lines = out.attrs["processing"]
    assert lines[0].startswith(step.__name__ + "(")
    assert any(line.startswith("# ") and "_date = Jan 02 1970 00:00:00, seawater" in line
               for line in lines)


def test_the_chain_and_the_vendors_files(tool, tmp_path, monkeypatch):
    raw = vendor("CAST0002_mod.cnv")
    ds = eos80.read_cnv(raw)
    before = ds.copy(deep=True)
    out = run(monkeypatch, eos80.low_pass, ds, {"prSM": 2})
    # Filter: the vendor's pressures and flags, as printed.
    eos80.write_cnv(out, tmp_path / "filt.cnv")
    ours = (tmp_path / "filt.cnv").read_bytes().split(b"*END*\n")[1]
    assert ours == vendor("CAST0002_mod_filt.cnv").read_bytes().split(b"*END*\n")[1]
    out = run(monkeypatch, eos80.align, out, {"c0S/m": 0.5})
    out = run(monkeypatch, eos80.cell_thermal_mass, out, 0.04, 8)
    out = run(monkeypatch, eos80.loop_edit, out, 0.1, surface_soak=(5, 20))
    command(tool, raw, ["--filter", "prSM=2", "--align", "c0S/m=0.5", "--cell-thermal-mass",
                        "0.04,8", "--loop-edit", "0.1", "--surface-soak", "5,20"],
            tmp_path / "out.cnv")
    eos80.write_cnv(out, tmp_path / "py.cnv")
    assert (tmp_path / "py.cnv").read_bytes() == (tmp_path / "out.cnv").read_bytes()
    # The input is left as it was.
    assert before.identical(ds)
    assert ds.attrs == before.attrs and ds["flag"].attrs == before["flag"].attrs
    # Loop Edit on the vendor's filtered file: its flags exactly.
    filt = eos80.read_cnv(vendor("CAST0002_mod_filt.cnv"))
    edited = run(monkeypatch, eos80.loop_edit, filt, 0.1, percent=20, window=3,
                 surface_soak=(5, 20), include_flagged=True)
    expected = eos80.read_cnv(vendor("CAST0002_mod_filt_loop_percent_remove_soak.cnv"))
    assert same_bits(edited["flag"].values, expected["flag"].values)


@pytest.mark.parametrize("name", ["CAST0002_mod_filt.cnv",
                                  "CAST0002_mod_filt_loop_min_v_remove_soak.cnv",
                                  "SBE19plus_01906398_2019_07_15_0033_cropped_binavg_time.cnv",
                                  "19plus_V2_CTD-processing_example_gaussian_5_1_025.cnv"])
def test_write_cnv_of_read_cnv_is_the_file(tmp_path, name):
    path = vendor(name)
    eos80.write_cnv(eos80.read_cnv(path), tmp_path / "out.cnv")
    assert (tmp_path / "out.cnv").read_bytes() == path.read_bytes()


def test_write_cnv_keeps_latin1_and_the_vendors_names(tool, cast, tmp_path):
    # The command's derived columns (sigma-é00 in Latin-1), read and written
    # again as the command copies them: every byte the same, the vendor's
    # names and Latin-1 as they were.
    command(tool, cast, ["--derive", "--latitude", "30"], tmp_path / "derived.cnv")
    data = (tmp_path / "derived.cnv").read_bytes()
    assert b"= sigma-\xe900: Density [sigma-theta, Kg/m^3 ]\n" in data
    ds = eos80.read_cnv(tmp_path / "derived.cnv")
    assert ds["sigma-\xe900"].attrs["cnv_format"] == "%11.4f"
    eos80.write_cnv(ds, tmp_path / "again.cnv")
    command(tool, tmp_path / "derived.cnv", [], tmp_path / "copy.cnv")
    again = (tmp_path / "again.cnv").read_bytes()
    copy = (tmp_path / "copy.cnv").read_bytes()
    assert copy == data
    # The command's copy keeps each row as read; write_cnv has the doubles
    # alone, and prints a column of no fixed form (n2, in its shortest
    # text) with the decimals its first value showed: the same header, the
    # same numbers.
    head, rows = again.split(b"*END*\n")
    assert head == copy.split(b"*END*\n")[0]
    assert head.split(b"# span")[0] == data.split(b"# span")[0]
    fields = [[float(r[i:i + 11]) for i in range(0, len(r), 11)] for r in rows.splitlines()]
    assert fields == [[float(r[i:i + 11]) for i in range(0, len(r), 11)]
                      for r in copy.split(b"*END*\n")[1].splitlines()]


def test_read_cnv_keeps_what_write_cnv_needs(cast):
    ds = eos80.read_cnv(cast)
    assert ds["c1mS/cm"].attrs["cnv_name"] == "c1mS/cm: Conductivity, 2 [mS/cm]"
    assert ds["c1mS/cm"].attrs["cnv_format"] == "%11.6f"
    assert ds["flag"].attrs["cnv_format"] == "%11.3e"
    assert [ds[v].attrs["cnv_column"] for v in ("prDM", "t090C", "flag")] == [0, 1, 5]
    assert ds.attrs["cnv_header"][0] == "* Sea-Bird SBE 9 Data File:"
    assert ds.attrs["cnv_header"][-1] == "# file_type = ascii"


def test_the_spans_are_each_column_as_written(cast, tmp_path):
    # Each column's least and greatest value as the rows print them, the bad
    # values left out: in the header a step hands on, and in the file
    # write_cnv writes. Align moves c0S/m two scans earlier: its values are
    # the input's from scan 2 on (4.61 to 5.10, one bad), the last two bad.
    ds = eos80.read_cnv(cast)
    aligned = eos80.align(ds, {"c0S/m": 0.5})
    spans = ["# span 0 =      1.000,      4.100",
             "# span 1 =    14.0000,    20.1000",
             "# span 2 =   4.610000,   5.100000",
             "# span 3 =    14.0100,    20.1010",
             "# span 4 =  46.100000,  51.048412",
             "# span 5 =  0.000e+00,  0.000e+00"]
    assert [line.rstrip() for line in aligned.attrs["cnv_header"]
            if line.startswith("# span")] == spans
    # The pressures moved by 10 dbar in Python: the file's spans are of the
    # values written, not of the header.
    moved = aligned.copy(deep=True)
    moved["prDM"].values[:] += 10
    eos80.write_cnv(moved, tmp_path / "out.cnv")
    written = [line.rstrip() for line in (tmp_path / "out.cnv").read_text().splitlines()
               if line.startswith("# span")]
    assert written == ["# span 0 =     11.000,     14.100"] + spans[1:]


def test_a_flag_column_is_added_and_placed_last(tool, tmp_path, monkeypatch):
    path = tmp_path / "noflag.cnv"
    path.write_text("\n".join(
        line[:-11] if not line.startswith(("*", "#")) and line else line
        for line in CNV.replace("# nquan = 6", "# nquan = 5").replace(
            "# name 5 = flag:  0.000e+00\n", "").splitlines()) + "\n")
    ds = eos80.read_cnv(path)
    assert "flag" not in ds
    out = run(monkeypatch, eos80.loop_edit, ds, 0.25)
    assert out["flag"].attrs["cnv_column"] == 5
    assert out["flag"].attrs["cnv_name"] == "flag:  0.000e+00"
    command(tool, path, ["--loop-edit", "0.25"], tmp_path / "out.cnv")
    eos80.write_cnv(out, tmp_path / "py.cnv")
    assert (tmp_path / "py.cnv").read_bytes() == (tmp_path / "out.cnv").read_bytes()


def test_errors_name_what_is_wrong(cast):
    ds = eos80.read_cnv(cast)
    # The messages spell the options as Python does.
    with pytest.raises(ValueError, match=r"^dataset: filter: no column prSM; the columns are "
                                         r"prDM, t090C"):
        eos80.low_pass(ds, {"prSM": 1})
    with pytest.raises(ValueError, match="filter: prDM=-1.0: a time constant is not negative"):
        eos80.low_pass(ds, {"prDM": -1})
    with pytest.raises(ValueError, match="cell_thermal_mass: alpha -1.0 is negative"):
        eos80.cell_thermal_mass(ds, -1, 7)
    with pytest.raises(ValueError, match="percent and window go together"):
        eos80.loop_edit(ds, 0.1, percent=20)
    with pytest.raises(ValueError, match="the minimum depth 20.0 is greater than the maximum 5.0"):
        eos80.loop_edit(ds, 0.1, surface_soak=(20, 5))
    del ds.attrs["interval"]
    with pytest.raises(ValueError, match="^dataset: align needs the time between scans"):
        eos80.align(ds, {"c0S/m": 0.5})


def test_a_dataset_that_is_not_one_cast_is_refused(cast, tmp_path):
    ds = eos80.read_cnv(cast)
    two = ds.assign(other=("elsewhere", np.zeros(3)))
    with pytest.raises(ValueError, match=r"write_cnv: the dataset must hold one cast along one "
                       r"dimension, not \['elsewhere', "):
        eos80.write_cnv(two, tmp_path / "x.cnv")
    with pytest.raises(ValueError, match=r"low_pass\(\{'prDM': 1.0\}\): the dataset must hold one cast"):
        eos80.low_pass(two, {"prDM": 1})
    text = ds[[]].assign(note=(list(ds.dims)[0], np.array(["a"] * ds.sizes[list(ds.dims)[0]])))
    with pytest.raises(ValueError, match="write_cnv: the dataset has no 1-D numeric variables"):
        eos80.write_cnv(text, tmp_path / "x.cnv")
    assert not (tmp_path / "x.cnv").exists()


def test_a_step_run_again_warns(cast, monkeypatch):
    once = run(monkeypatch, eos80.cell_thermal_mass, eos80.read_cnv(cast), 0.03, 7)
    with pytest.warns(UserWarning, match="the header records celltm already, and it runs again: "
                                         "# celltm_date = Jan 02 1970"):
        eos80.cell_thermal_mass(once, 0.03, 7)


# A keyword's value is converted by the form of its option's: a switch is
# True or False and nothing else, parts are a tuple or list of them (or
# their text), and what the command refuses comes with its message, spelt
# as Python spells the option.
KEYWORD_TYPES = [
    (lambda ds: eos80.loop_edit(ds, 0.25, include_flagged="False"),
     "^include_flagged: takes True or False, not 'False'$"),
    (lambda ds: eos80.loop_edit(ds, 0.25, surface_soak=(1, 3), deck_pressure="no"),
     "^deck_pressure: takes True or False, not 'no'$"),
    (lambda ds: eos80.loop_edit(ds, 0.25, surface_soak=5),
     r'^surface_soak: "5" is not MIN,MAX \(dbar\)$'),
    (lambda ds: eos80.cell_thermal_mass(ds, None, 7),
     '^cell_thermal_mass: "None" is not a number$'),
    (lambda ds: eos80.process(ds, loop_edit=0.25, include_flagged=1),
     "^include_flagged: takes True or False, not 1$"),
    (lambda ds: eos80.process(ds, bin=1.0, interpolate="yes"),
     "^interpolate: takes True or False, not 'yes'$"),
    (lambda ds: eos80.process(ds, loop_edit=[0.25, 0.5]),
     r'^loop_edit: "0.25,0.5" is not MIN_VELOCITY or PERCENT%,WINDOW,MIN_VELOCITY$'),
    (lambda ds: eos80.process(ds, skip=[1, 2], bin=1.0),
     "^skip: takes one value, not a list of 2$"),
]


@pytest.mark.parametrize("call, message", KEYWORD_TYPES)
def test_keywords_take_the_type_of_their_options_value(cast, call, message):
    with pytest.raises(ValueError, match=message):
        call(eos80.read_cnv(cast))


def test_switches_and_parts_of_the_right_type_are_taken(cast, monkeypatch):
    ds = eos80.read_cnv(cast)
    # numpy's bool is a bool; a list of parts is their tuple; False is not given.
    a = run(monkeypatch, eos80.process, ds, loop_edit=0.25, surface_soak=[1, 3],
            deck_pressure=np.bool_(True), include_flagged=False)
    b = run(monkeypatch, eos80.loop_edit, ds, 0.25, surface_soak=(1, 3), deck_pressure=True)
    assert same_bits(a["flag"].values, b["flag"].values)
    assert "# loopedit_surfaceSoak: minDepth = 1.0, maxDepth = 3, useDeckPress = 1" in \
        [line.rstrip() for line in a.attrs["processing"]]


def test_process_runs_every_step_asked_for_as_the_command_does(tool, cast, tmp_path,
                                                               monkeypatch):
    ds = eos80.read_cnv(cast)
    out = run(monkeypatch, eos80.process, ds, filter={"prDM": 0.5}, align={"c0S/m": 0.073},
              loop_edit=0.25, wild_edit=(2, 20, 5), window_filter={"t090C": ("boxcar", 3)})
    options = ["--filter", "prDM=0.5", "--align", "c0S/m=0.073", "--loop-edit", "0.25",
               "--wild-edit", "2,20,5", "--window-filter", "t090C=boxcar,3"]
    command(tool, cast, options, tmp_path / "out.cnv")
    eos80.write_cnv(out, tmp_path / "py.cnv")
    assert (tmp_path / "py.cnv").read_bytes() == (tmp_path / "out.cnv").read_bytes()
    assert out.attrs["processing"][0].startswith("process(filter={'prDM': 0.5}, ")
    # The named functions are the same steps.
    chained = run(monkeypatch, eos80.loop_edit,
                  eos80.align(eos80.low_pass(ds, {"prDM": 0.5}), {"c0S/m": 0.073}), 0.25)
    assert same_bits(chained["flag"].values,
                     run(monkeypatch, eos80.process, ds, filter={"prDM": 0.5},
                         align={"c0S/m": 0.073}, loop_edit=0.25)["flag"].values)
    # Bins, as bin_average() lays them out.
    with pytest.warns(UserWarning):
        binned = eos80.process(ds, bin=1.0, cast="both")
    with pytest.warns(UserWarning):
        averaged = eos80.bin_average(ds, 1.0, cast="both")
    assert list(binned.data_vars) == list(averaged.data_vars)
    for name in averaged.data_vars:
        assert same_bits(binned[name].values, averaged[name].values), name


def test_process_refuses_a_keyword_it_does_not_take(cast):
    ds = eos80.read_cnv(cast)
    for keyword in ("loop", "output", "jobs", "list"):
        with pytest.raises(TypeError, match=f"unexpected keyword argument '{keyword}'"):
            eos80.process(ds, **{keyword: 1})


def test_the_steps_docstrings_are_their_declarations():
    from eos80 import _cast
    summaries = {row[3]: row[2] for row in _cast.steps() if row[3]}
    for function in (eos80.low_pass, eos80.align, eos80.cell_thermal_mass, eos80.loop_edit,
                     eos80.wild_edit, eos80.window_filter, eos80.split, eos80.bin_average):
        words = summaries[function.__name__].split()
        assert " ".join(function.__doc__.split()).startswith(
            " ".join([words[0].capitalize()] + words[1:6])), function.__name__
    assert "wild_edit=NSTD1,NSTD2,NPOINTS[,MINDELTA]" in eos80.process.__doc__


def test_the_steps_dates_are_local_time_in_the_zone_set_at_the_call(cast, monkeypatch):
    # The vendor's *_date lines are local time: 86400 s after 1970 is 19:00
    # on Jan 01 five hours west of Greenwich, midnight in UTC, 12:45 on Jan 02
    # in the Chatham Islands. Each call reads TZ as it stands then, not as
    # the process first found it (POSIX rules: no tzdata needed).
    ds = eos80.read_cnv(cast)
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "86400")
    dates = []
    for zone in ("EST5", "UTC0", "<+1245>-12:45"):
        monkeypatch.setenv("TZ", zone)
        for line in eos80.cell_thermal_mass(ds, 0.03, 7).attrs["processing"]:
            if line.startswith("# celltm_date = "):
                dates.append(line[len("# celltm_date = "):].split(", seawater")[0])
    assert dates == ["Jan 01 1970 19:00:00", "Jan 02 1970 00:00:00", "Jan 02 1970 12:45:00"]


def test_a_cast_of_no_scans_is_said_as_the_command_says_it(tool, tmp_path):
    # A header and nothing after it: read, and written again, with the
    # command's note of it.
    path = tmp_path / "headonly.cnv"
    path.write_bytes(CNV[:CNV.index("*END*") + 6].encode())
    r = subprocess.run([tool, "process", str(path), "--output", str(tmp_path / "out.cnv")],
                       capture_output=True, text=True, env=ENV)
    assert r.returncode == 0
    note = ("the cast has no scans: nothing after its header, so the output has no row")
    assert r.stderr == f"seawater: {path}: {note}\n"
    with pytest.warns(UserWarning) as said:
        ds = eos80.read_cnv(path)
    assert [str(w.message) for w in said] == [note]
    assert ds.sizes["prDM"] == 0
    # A cast that has scans reads with no word.
    full = tmp_path / "full.cnv"
    full.write_bytes(CNV.encode())
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert eos80.read_cnv(full).sizes["prDM"] == 12


def test_process_derives_the_vendors_corrected_oxygen():
    """derive= with the vendor's names and the SBE 43's corrections, on a
    Dataset of the uncorrected conversion: the corrected conversion's
    oxygen within 2 units of its last digit (it had the unrounded voltage),
    and not without the hysteresis."""
    import warnings

    o2 = VENDOR / "SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv"
    sat = VENDOR.parent / "SBE19plus_0033-seasoft-convert-Ox-Sat.cnv"
    for p in (o2, sat):
        if not p.exists():
            pytest.skip(f"the vendor's file {p} is absent")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        ds = eos80.read_cnv(o2)
        want = eos80.read_cnv(sat)["sbeox0ML/L"].values
        out = eos80.process(ds, derive=["sbeox0ML/L"], oxygen_hysteresis=True, oxygen_tau=True)
        tau_only = eos80.process(ds, derive=["sbeox0ML/L"], oxygen_tau=True)
    assert np.max(np.abs(out["sbeox0ML/L_2"].values - want)) <= 2e-4
    assert np.max(np.abs(tau_only["sbeox0ML/L_2"].values - want)) > 4e-4
