"""eos80.plot and eos80-plot: the pictures draw the Dataset's own values,
the isopycnals are sigma-theta of their grid, the flagged scans are marked
and counted, the axes carry the units, bad input is an error and never an
empty figure, and the command's files exist and open. Rendered with Agg;
no picture is compared pixel by pixel."""
import math
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import numpy as np
import pytest

import eos80
from conftest import ROOT

mpl = pytest.importorskip("matplotlib")
mpl.use("Agg")
xr = pytest.importorskip("xarray")
plt = pytest.importorskip("matplotlib.pyplot")
image = pytest.importorskip("matplotlib.image")

from eos80 import plot  # noqa: E402

VENDOR = Path(__file__).resolve().parents[3] / "shared" / "casts" / "vendor"
SCANS = ROOT / "examples" / "scans.cnv"
BAD = "-9.990e-29"


def vendor(name):
    path = VENDOR / name
    if not path.exists():
        pytest.skip(f"the vendor's file {path} is absent")
    return path


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


@pytest.fixture(scope="module")
def scans():
    return eos80.read_cnv(SCANS)


@pytest.fixture(scope="module")
def binned(scans):
    return eos80.profile(scans, bin=1.0)


def csv_cast():
    """examples/cast.csv as a Dataset of the command's CSV names: IPTS-68,
    mS/cm, no attributes."""
    table = np.genfromtxt(ROOT / "examples" / "cast.csv", delimiter=",", names=True)
    return xr.Dataset({name: ("row", table[name]) for name in table.dtype.names},
                      attrs={"source": "cast.csv"})


def rows(path):
    """The data rows of a .cnv as the text's fields."""
    lines = Path(path).read_text(encoding="latin-1").splitlines()
    end = next(i for i, line in enumerate(lines) if line.startswith("*END*"))
    return [line.split() for line in lines[end + 1:] if line.strip()]


def opens(path):
    """The picture file is one of its kind: a PNG image of some size, an SVG
    document, a PDF."""
    path = Path(path)
    assert path.stat().st_size > 1000
    if path.suffix == ".png":
        pixels = image.imread(path)
        assert pixels.shape[0] > 300 and pixels.shape[1] > 300
        assert pixels[..., :3].std() > 0.05  # not a blank canvas
    elif path.suffix == ".svg":
        assert ET.parse(path).getroot().tag.endswith("svg")
    else:
        assert path.read_bytes().startswith(b"%PDF-")


def test_importing_eos80_leaves_matplotlib_out():
    code = ("import sys, eos80; import eos80.plot; "
            "assert 'matplotlib' not in sys.modules, 'matplotlib imported'")
    subprocess.run([sys.executable, "-c", code], check=True)


def test_profile_draws_the_datasets_values_against_pressure_downward(binned, tmp_path):
    fig = plot.profile(binned)
    axes = fig.axes
    assert len(axes) == 3
    pressure = binned.bin_pressure.values
    for ax, name, units in zip(axes, ["t090C", "salinity", "sigma_theta"],
                               ["degree_Celsius, ITS-90", None, "kg m-3"]):
        x, y = ax.lines[0].get_data()
        np.testing.assert_array_equal(y, pressure)
        np.testing.assert_array_equal(x, binned[name].values)
        if units:
            assert f"[{units}]" in ax.get_xlabel()
        assert ax.yaxis_inverted()
    assert axes[1].get_xlabel() == "practical salinity"  # units 1: none shown
    assert axes[0].get_ylabel() == "centre of the pressure bin [dbar]"
    for suffix in (".png", ".svg"):
        fig.savefig(tmp_path / f"profile{suffix}")
        opens(tmp_path / f"profile{suffix}")


def test_profile_of_scans_derives_what_eos80_profile_derives(scans):
    # A cast as read_cnv reads it has no salinity: the picture's is profile's.
    fig = plot.profile(scans, ["salinity", "c0S/m", "t090C"])
    derived = eos80.profile(scans)
    for ax, name in zip(fig.axes, ["salinity", "c0S_m", "t090C"]):
        x, y = ax.lines[0].get_data()
        np.testing.assert_array_equal(y, scans.prDM.values)
        np.testing.assert_array_equal(x, derived[name].values)
    assert fig.axes[1].get_xlabel() == "Conductivity [S m-1]"
    assert fig.axes[0].get_ylabel() == "Pressure, Digiquartz [dbar]"


def test_profile_shows_a_casts_oxygen():
    ds = eos80.read_cnv(vendor("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv"))
    fig = plot.profile(ds)
    assert len(fig.axes) == 4
    # umol/kg before ml/l, mg/l, % saturation and the raw voltage.
    x, _ = fig.axes[3].lines[0].get_data()
    np.testing.assert_array_equal(x, ds["sbox0Mm/Kg"].values)
    assert fig.axes[3].get_xlabel() == "Oxygen, SBE 43 [umol kg-1]"  # as profile() names it


def test_flagged_scans_are_drawn_apart_and_counted(scans):
    edited = eos80.loop_edit(scans, 0.25)
    flagged = np.isnan(edited.flag.values)
    assert 100 < flagged.sum() < len(flagged)
    fig = plot.profile(edited, ["t090C"])
    ax = fig.axes[0]
    x, y = ax.lines[0].get_data()
    np.testing.assert_array_equal(x, np.where(flagged, np.nan, edited.t090C.values))
    fx, fy = ax.lines[1].get_data()
    np.testing.assert_array_equal(fy, edited.prDM.values[flagged])
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert f"flagged: {flagged.sum()} scans" in labels
    # In the T-S diagram too: grey, and out of the coloured dots.
    ax = plot.ts(edited).axes[0]
    grey, dots = ax.collections[-2:]
    assert len(grey.get_offsets()) == flagged.sum()
    np.testing.assert_array_equal(dots.get_array(), edited.prDM.values[~flagged])
    assert f"flagged: {flagged.sum()} scans" in [t.get_text() for t in ax.get_legend().get_texts()]


def test_steps_counts_only_the_values_the_step_set_bad(scans):
    # A spike at scan 501, and scan 601 missing before Wild Edit ran.
    c = scans["c0S/m"].values.copy()
    c[500], c[600] = 9.0, np.nan
    before = scans.assign({"c0S/m": ("prDM", c, scans["c0S/m"].attrs)})
    after = eos80.wild_edit(before, 2, 20, 100, columns=["c0S/m"])
    assert np.isnan(after["c0S/m"].values[500])
    fig = plot.steps(before, after)
    assert len(fig.axes) == 1
    x, y = fig.axes[0].lines[2].get_data()
    np.testing.assert_array_equal(x, [501.0])
    np.testing.assert_array_equal(y, [9.0])
    assert "set to bad by the step: 1 scan" in [t.get_text()
                                                 for t in fig.axes[0].get_legend().get_texts()]


# The scale of each cast's potential temperature: the isopycnals are
# sigma-theta of the grid's (S, theta), theta going in on IPTS-68 (1.00024
# times an ITS-90 reading, as the README says).
@pytest.mark.parametrize("make, scale", [
    (lambda: eos80.profile(eos80.read_cnv(SCANS), bin=1.0), 1.00024),  # ITS-90, t090C
    (lambda: eos80.profile(csv_cast()), 1.0),  # the CSV's IPTS-68
])
def test_the_isopycnals_are_sigma_theta_of_their_grid(make, scale, tmp_path):
    ds = make()
    fig = plot.ts(ds)
    ax = fig.axes[0]
    cs = ax.contour_set
    drawn = 0
    for level, segments in zip(cs.levels, cs.allsegs):
        for segment in segments:
            S, theta = segment[:, 0], segment[:, 1]
            sigma = eos80.potentialDensity(S, scale * theta, 0.0, 0.0) - 1000.0
            # Linear interpolation on the 201-point grid: far below the
            # 1.7e-3 kg/m^3 that the ITS-90 scale makes at 24 degC.
            np.testing.assert_allclose(sigma, level, rtol=0, atol=1e-4)
            drawn += len(segment)
    assert drawn > 100 and len(cs.levels) >= 4
    # The levels cover the cast's own sigma-theta.
    assert cs.levels.min() < float(ds.sigma_theta.min()) + 0.5
    assert cs.levels.max() > float(ds.sigma_theta.max()) - 0.5
    # The dots are the cast's (salinity, theta), coloured by its pressure.
    dots = [c for c in ax.collections if c.get_array() is not None and c not in cs.collections]
    assert len(dots) == 1
    pressure = ds[plot._pressure(ds, "test")].values
    np.testing.assert_array_equal(dots[0].get_offsets()[:, 0], ds.salinity.values)
    np.testing.assert_array_equal(dots[0].get_offsets()[:, 1], ds.potential_temperature.values)
    np.testing.assert_array_equal(dots[0].get_array(), pressure)
    assert ax.get_ylabel().startswith("potential temperature [degree_Celsius")
    assert "dbar" in fig.axes[1].get_ylabel()  # the colour bar
    fig.savefig(tmp_path / "ts.svg")
    opens(tmp_path / "ts.svg")


def test_ts_spans_eos80s_range_and_counts_the_scans_outside(binned):
    # A CTD on deck: in air, its conductivity gives salinity near 0 and its
    # temperature may read anything.
    ds = binned.copy(deep=True)
    ds.potential_temperature[:3] = -60.0
    ax = plot.ts(ds).axes[0]
    assert ax.get_ylim()[0] >= -2.0
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert "outside EOS-80's range: 3 bins" in labels


# Loop Edit of the filtered cast, and Loop Edit again (excluding the scans
# flagged) of its output with the surface soak removed: 638 scans flagged
# before it, one more by it.
@pytest.mark.parametrize("before, after, date", [
    ("CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v.cnv", "Aug 16 2022 13:19:15"),
    ("CAST0002_mod_filt_loop_min_v_remove_soak.cnv",
     "CAST0002_mod_filt_loop_min_v_exclude_flags_from_remove_soak.cnv", "Aug 16 2022 13:23:42"),
])
def test_steps_marks_the_scans_loop_edit_flagged_as_the_vendors_file_has_them(before, after,
                                                                             date):
    before, after = vendor(before), vendor(after)
    was = [r[-1] == BAD for r in rows(before)]
    now = [r[-1] == BAD for r in rows(after)]
    newly = [i for i, (a, b) in enumerate(zip(was, now)) if b and not a]
    already = sum(a and b for a, b in zip(was, now))
    assert newly
    fig = plot.steps(eos80.read_cnv(before), eos80.read_cnv(after))
    assert len(fig.axes) == 1  # Loop Edit changes no value: the pressure alone
    ax = fig.axes[0]
    x, y = ax.lines[1].get_data()
    np.testing.assert_array_equal(x, np.array(newly) + 1.0)  # no scan column: the place
    np.testing.assert_array_equal(y, [float(rows(after)[i][2]) for i in newly])
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert f"flagged by the step: {len(newly)} scan{'s' if len(newly) > 1 else ''}" in labels
    assert (f"flagged before: {already} scans" in labels) == (already > 0)
    # The title is the step's lines of the history, from its date on.
    title = fig._suptitle.get_text().splitlines()
    assert title[0] == f"loopedit_date = {date}, 7.26.7.129"
    assert title[-1].startswith("loopedit_excl_bad_scans = ")
    assert ax.get_ylabel() == "Pressure, Strain Gauge [db]" and ax.yaxis_inverted()


def test_steps_marks_the_values_wild_edit_set_bad_in_each_column():
    before, after = (vendor("19plus_V2_CTD-processing_example.cnv"),
                     vendor("19plus_V2_CTD-processing_example_wild_edit.cnv"))
    old, new = rows(before), rows(after)
    ds_before, ds_after = eos80.read_cnv(before), eos80.read_cnv(after)
    names = list(ds_before.variables)
    bad = {names[k]: [i for i in range(len(old)) if new[i][k] == BAD and old[i][k] != BAD]
           for k in range(len(names)) if names[k] != "flag"}
    bad = {k: v for k, v in bad.items() if v}
    assert bad
    for against in ("scan", "pressure"):
        fig = plot.steps(ds_before, ds_after, against=against)
        labels = {ax.get_ylabel() if against == "scan" else ax.get_xlabel(): ax
                  for ax in fig.axes}
        for name, scans in bad.items():
            ax = labels[plot._label(ds_after[name])]
            x, y = ax.lines[2].get_data()
            marked = y if against == "scan" else x
            np.testing.assert_array_equal(marked, [float(old[i][names.index(name)])
                                                   for i in scans])
            legend = [t.get_text() for t in ax.get_legend().get_texts()]
            assert f"set to bad by the step: {len(scans)} scans" in legend
    assert "wildedit_pass1_nstd = 2.0" in fig._suptitle.get_text()


def test_steps_draws_each_changed_column_before_and_after(scans):
    after = eos80.align(eos80.low_pass(scans, {"prDM": 0.15}), {"c0S/m": 0.073})
    fig = plot.steps(scans, after)
    assert [ax.get_ylabel() for ax in fig.axes] == ["Pressure, Digiquartz [db]",
                                                   "Conductivity [S/m]"]
    for ax, name in zip(fig.axes, ["prDM", "c0S/m"]):
        for line, ds in zip(ax.lines[:2], (scans, after)):
            x, y = line.get_data()
            np.testing.assert_array_equal(x, scans.scan.values)
            np.testing.assert_array_equal(y, ds[name].values)
    # Both steps' lines: the calls and the vendor's header lines.
    title = fig._suptitle.get_text()
    assert title.startswith("low_pass({'prDM': 0.15})\n# filter_date = ")
    assert "\nalign({'c0S/m': 0.073})\n" in title


@pytest.mark.parametrize("make, message", [
    (lambda ds: (ds, eos80.split(ds, "down")), "Split and Bin Average do not"),
    (lambda ds: (ds, ds), "no step is recorded"),
    (lambda ds: (ds, ds.drop_vars("prDM")), "has no pressure"),
])
def test_steps_refuses_what_is_no_step(scans, make, message):
    with pytest.raises(ValueError, match=message):
        plot.steps(*make(scans))


def test_summary_has_the_profiles_the_diagram_the_position_and_the_history(scans):
    edited = eos80.loop_edit(scans, 0.25)
    fig = plot.summary(edited)
    t, s, diagram, bar, where, text = fig.axes
    np.testing.assert_array_equal(t.lines[0].get_data()[1], edited.prDM.values)
    assert diagram.contour_set.levels.size > 2
    np.testing.assert_array_equal(where.lines[0].get_data(), ([-40.0], [30.0]))
    words = text.texts[0].get_text()
    flagged = int(np.isnan(edited.flag.values).sum())
    assert f"3680 scans, {flagged} flagged" in words
    assert "# loopedit_minVelocity = 0.250" in words and "Sea-Bird SBE 9" in words


def test_summary_of_a_cast_without_a_position_says_so(tmp_path):
    fig = plot.summary(eos80.profile(csv_cast()))
    assert fig.axes[4].texts[0].get_text() == "no position in the cast"
    fig.savefig(tmp_path / "summary.png")
    opens(tmp_path / "summary.png")


def cruise_files(tmp_path, latitudes, last=None):
    """Copies of examples/scans.cnv at the given latitudes (40 W), its
    water warmed by a tenth of a degree a cast, so that they differ; the
    last cast only its first `last` scans."""
    text = SCANS.read_text()
    paths = []
    for k, lat in enumerate(latitudes):
        lines = text.replace("* NMEA Latitude = 30 00.00 N",
                             f"* NMEA Latitude = {int(lat)} {60 * (lat % 1):05.2f} N").splitlines()
        end = lines.index("*END*")
        if last is not None and k == len(latitudes) - 1:
            lines = [f"# nvalues = {last}" if line.startswith("# nvalues") else line
                     for line in lines[:end + 1 + last]]
        for i in range(end + 1, len(lines)):
            f = lines[i].split()
            lines[i] = (f"{f[0]:>11}{f[1]:>11}{float(f[2]) + 0.1 * k:11.4f}{f[3]:>11}{f[4]:>11}")
        path = tmp_path / f"cast{k + 1}.cnv"
        path.write_text("\n".join(lines) + "\n")
        paths.append(path)
    return paths


def test_section_of_the_commands_cruise_file(tmp_path, tool):
    # Along the 40 W meridian a degree of latitude is a great circle's
    # 6371 km * pi / 180. The last cast reaches 100 dbar: the file's bins
    # below are missing in it.
    paths = cruise_files(tmp_path, [30.0, 31.0, 32.5], last=1000)
    subprocess.run([tool, "profile", *map(str, paths), "--bin", "1", "--output",
                    str(tmp_path / "cruise.nc")], check=True, capture_output=True)
    with xr.open_dataset(tmp_path / "cruise.nc") as cruise:
        fig = plot.section(cruise, "sigma_theta")
        ax = fig.axes[0]
        degree = 6371.0 * math.pi / 180.0
        np.testing.assert_allclose(ax.section.distance, [0.0, degree, 2.5 * degree], rtol=1e-12)
        np.testing.assert_array_equal(ax.section.pressure, cruise.bin_pressure.values)
        np.testing.assert_array_equal(ax.section.values, cruise.sigma_theta.values)
        assert np.isnan(ax.section.values[2, -1]) and np.isfinite(ax.section.values[:2]).all()
        marks = [line.get_data() for line in ax.lines[:3]]
        np.testing.assert_allclose([m[0][0] for m in marks], [0.0, degree, 2.5 * degree])
        deepest = [float(cruise.bin_pressure[np.isfinite(v)].max()) for v in
                   cruise.sigma_theta.values]
        assert [m[1][1] for m in marks] == deepest and deepest[2] < 110
        # The bins a cast lacks are no flagged bins.
        fig_profile = plot.profile(cruise, ["sigma_theta"])
        assert fig_profile.axes[0].get_legend().get_texts()[0].get_text() == "cast1.cnv"
        assert not any("flagged" in t.get_text()
                       for t in fig_profile.axes[0].get_legend().get_texts())
        assert ax.yaxis_inverted() and ax.get_ylabel() == "centre of the pressure bin [dbar]"
        assert fig.axes[1].get_ylabel() == "potential density less 1000 [kg m-3]"
        # The same casts as a list of binned Datasets: the same section.
        casts = [eos80.profile(eos80.read_cnv(p), bin=1.0) for p in paths]
        again = plot.section(casts, "sigma_theta").axes[0].section
        np.testing.assert_array_equal(again.values, ax.section.values)
        assert list(again.profile_name.values) == ["cast1.cnv", "cast2.cnv", "cast3.cnv"]
    fig.savefig(tmp_path / "section.png")
    opens(tmp_path / "section.png")
    # Unbinned, the cruise file's rows run along obs: no section, but each
    # cast's profile, its own rows.
    subprocess.run([tool, "profile", *map(str, paths), "--output", str(tmp_path / "scans.nc")],
                   check=True, capture_output=True)
    with xr.open_dataset(tmp_path / "scans.nc") as cruise:
        with pytest.raises(ValueError, match="cast1.cnv is a cast of scans, not of bins"):
            plot.section(cruise)
        fig = plot.profile(cruise, ["temperature"])
        for line, path in zip(fig.axes[0].lines, paths):
            ds = eos80.read_cnv(path)
            np.testing.assert_array_equal(line.get_data()[0], ds.t090C.values)
            np.testing.assert_array_equal(line.get_data()[1], ds.prDM.values)


def test_pressure_an_ordinary_variable_along_obs(binned):
    # NetCDF's layout for scans: a dimension obs, the pressure a variable
    # named in `coordinates` (a coordinate once xarray opens it).
    obs = binned.rename_dims({"bin_pressure": "obs"}).drop_vars("bin_pressure")
    obs = obs.set_coords("prDM")
    assert "prDM" not in obs.dims
    fig = plot.profile(obs, ["sigma_theta"])
    np.testing.assert_array_equal(fig.axes[0].lines[0].get_data()[1], binned.prDM.values)
    dots = plot.ts(obs).axes[0].collections[-1]
    np.testing.assert_array_equal(dots.get_array(), binned.prDM.values)


@pytest.mark.parametrize("make, message", [
    (lambda b: [b], "two casts or more, not 1"),
    (lambda b: [b, b], "are at the same position"),
    (lambda b: [b, b.assign_coords(latitude=31.0, bin_pressure=(
        "bin_pressure", b.bin_pressure.values + 0.5, b.bin_pressure.attrs))],
     "share 0 of their bins"),
    (lambda b: [b, eos80.profile(eos80.read_cnv(SCANS))], "scans.cnv is a cast of scans"),
    (lambda b: [b, eos80.profile(eos80.read_cnv(SCANS), bin=2.0, cast="both")
                .assign_coords(latitude=31.0)], "same pressure twice"),
])
def test_section_refuses_what_is_no_section(binned, make, message):
    with pytest.raises(ValueError, match=message):
        plot.section(make(binned))


def test_section_spaces_casts_without_a_position_in_their_order(binned):
    casts = [binned.drop_vars(["latitude", "longitude"]),
             binned.drop_vars(["latitude", "longitude"]).assign(potential_temperature=(
                 "bin_pressure", binned.potential_temperature.values + 1.0,
                 binned.potential_temperature.attrs))]
    with pytest.warns(UserWarning, match="spaced evenly"):
        ax = plot.section(casts).axes[0]
    np.testing.assert_array_equal(ax.section.distance, [1.0, 2.0])
    assert ax.get_xlabel() == "cast, in the order given"


@pytest.mark.parametrize("draw", [plot.profile, plot.ts, plot.summary])
def test_a_cast_without_pressure_is_an_error(draw):
    ds = xr.Dataset({"temperature": ("row", [20.0, 19.0]), "salinity": ("row", [35.0, 35.1])},
                    attrs={"source": "t.csv"})
    with pytest.raises(ValueError, match="t.csv has no pressure"):
        draw(ds)


def test_a_variable_without_a_value_is_an_error_not_an_empty_panel(binned):
    with pytest.raises(ValueError, match="oxygen_saturation has no value"):
        plot.profile(binned.assign(oxygen_saturation=binned.oxygen_saturation * np.nan),
                     ["oxygen_saturation"])
    with pytest.raises(ValueError, match="has no dissolved_gold"):
        plot.profile(binned, ["dissolved_gold"])


# The console command.

def command():
    path = Path(sys.executable).with_name("eos80-plot")
    if not path.exists():
        pytest.skip(f"eos80-plot is not installed beside {sys.executable}")
    return str(path)


def run(*args, cwd=None):
    return subprocess.run([command(), *map(str, args)], capture_output=True, text=True, cwd=cwd)


@pytest.mark.parametrize("kind, suffix", [("summary", ".png"), ("profile", ".pdf"),
                                          ("ts", ".svg")])
def test_the_command_draws_a_cast(tmp_path, kind, suffix):
    out = tmp_path / f"{kind}{suffix}"
    r = run(SCANS, "--kind", kind, "--output", out)
    assert r.returncode == 0, r.stderr
    opens(out)
    assert [p.name for p in tmp_path.iterdir()] == [out.name]  # no scratch file left


def test_the_command_draws_a_section_of_cnv_casts_and_of_a_cruise_file(tmp_path, tool):
    paths = cruise_files(tmp_path, [30.0, 31.0, 32.0])
    r = run(*paths, "--kind", "section", "--bin", "2", "--variable", "salinity",
            "--output", tmp_path / "section.png")
    assert r.returncode == 0, r.stderr
    opens(tmp_path / "section.png")
    subprocess.run([tool, "profile", *map(str, paths), "--bin", "1", "--output",
                    str(tmp_path / "cruise.nc")], check=True, capture_output=True)
    for kind in ("section", "ts", "profile"):
        r = run(tmp_path / "cruise.nc", "--kind", kind, "--output", tmp_path / f"{kind}.svg")
        assert r.returncode == 0, r.stderr
        opens(tmp_path / f"{kind}.svg")


def test_the_command_reads_a_hex_with_its_calibration(tmp_path):
    out = tmp_path / "hex.png"
    r = run(vendor("19plus_V2.hex"), "--xmlcon", vendor("19plus_V2_CTD-processing_example.cnv"),
            "--output", out)
    assert r.returncode == 0, r.stderr
    opens(out)


@pytest.mark.parametrize("args, message", [
    (["SCANS", "SCANS", "--kind", "section"], "scans.cnv is a cast of scans, not of bins"),
    (["SCANS", "--kind", "section", "--bin", "1"], "a section needs two casts or more, not 1"),
    (["SCANS", "SCANS"], "summary: draws one cast, and this cruise has 2"),
    (["SCANS", "--kind", "ts", "--output", "x.jpg"], "the picture is a .png, .svg or .pdf"),
    (["missing.cnv"], "missing.cnv: No such file or directory"),
    (["SCANS", "--xmlcon", "SCANS"], "--xmlcon is for raw Sea-Bird .hex files"),
    (["SCANS", "--bin", "0"], "--bin 0: the bin size"),
    (["CSV", "--kind", "profile", "--variable", "dissolved_gold"], "has no dissolved_gold"),
])
def test_the_command_refuses_bad_input_and_writes_nothing(tmp_path, args, message):
    subst = {"SCANS": SCANS, "CSV": ROOT / "examples" / "cast.csv"}
    args = [subst.get(a, a) for a in args]
    if "--output" not in args:
        args += ["--output", "x.png"]
    r = run(*args, cwd=tmp_path)
    assert r.returncode == 2
    assert message in r.stderr, r.stderr
    assert r.stderr.startswith("eos80-plot: ")
    assert list(tmp_path.iterdir()) == []


def test_the_command_says_when_it_cannot_write(tmp_path):
    r = run(SCANS, "--output", tmp_path / "no" / "such" / "x.png")
    assert r.returncode == 1
    assert "No such file or directory" in r.stderr


def test_a_summary_of_each_of_the_vendors_casts():
    # Raw, converted, filtered, edited, binned: each draws its own values.
    if not VENDOR.exists():
        pytest.skip(f"the vendor's files {VENDOR} are absent")
    paths = sorted(VENDOR.glob("*.cnv"))
    assert len(paths) > 30
    for path in paths:
        ds = eos80.read_cnv(path)
        fig = plot.summary(ds)
        temperature = ds[plot._find(ds, "temperature", "test")].values
        flagged = np.isnan(ds.flag.values) if "flag" in ds else False
        np.testing.assert_array_equal(fig.axes[0].lines[0].get_data()[0],
                                      np.where(flagged, np.nan, temperature), err_msg=path.name)
        plt.close(fig)
