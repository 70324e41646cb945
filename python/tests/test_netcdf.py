"""NetCDF out: the command's files read back with xarray (values, fill
values, coordinates, units), a cruise in both CF representations, every
unit parsed by UDUNITS, and eos80.profile(...).to_netcdf() giving the same
variables and attributes as the command, and so does eos80.as_netcdf(...)
of a cast the processing functions made."""
import io
import re
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")

FILL = 9.969209968386869e36

# A station with names NetCDF cannot hold (dz/dtM; sigma-e-acute-00 in
# Latin-1), a bad temperature, a position and a start time; down to 5.2
# dbar with a loop, and up again.
CAST_A = (b"* Sea-Bird SBE 9 Data File:\n"
          b"* FileName = C:\\data\\a.hex\n"
          b"* NMEA Latitude = 25 27.85 S\n"
          b"* NMEA Longitude = 044 15.34 E\n"
          b"# nquan = 6\n"
          b"# name 0 = prDM: Pressure, Digiquartz [db]\n"
          b"# name 1 = t090C: Temperature [ITS-90, deg C]\n"
          b"# name 2 = c0S/m: Conductivity [S/m]\n"
          b"# name 3 = dz/dtM: Descent Rate [m/s]\n"
          b"# name 4 = sigma-\xe900: Density [sigma-theta, Kg/m^3 ]\n"
          b"# name 5 = flag: flag\n"
          b"# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, header]\n"
          b"# bad_flag = -9.990e-29\n"
          b"# datcnv_date = Aug 28 2008 12:38:17, 5.30a\n"
          b"# datcnv_in = a.hex a.con\n"
          b"# file_type = ascii\n"
          b"*END*\n"
          b"      0.400    22.5007   5.104841    0.500    24.0000 0.0000e+00\n"
          b"      1.300    22.4001   5.101234    0.600    24.2000 0.0000e+00\n"
          b"      1.100    22.4100   5.102000    0.700    24.4000 0.0000e+00\n"
          b"      2.200 -9.990e-29   5.000000    0.800    24.6000 0.0000e+00\n"
          b"      2.900    18.1234   4.701234    0.800    25.0000 0.0000e+00\n"
          b"      4.100    12.0000   4.100000    0.800    25.9000 0.0000e+00\n"
          b"      5.200    11.0000   4.050000    0.800    26.0000 0.0000e+00\n"
          b"      3.000    14.5000   4.350000   -0.800    25.5000 0.0000e+00\n"
          b"      1.700    20.0000   4.900000   -0.800    24.3000 0.0000e+00\n")

# Another station of the same instrument: no position, deeper, no descent
# rate, a conductivity missing.
CAST_B = (b"* Sea-Bird SBE 9 Data File:\n"
          b"# nquan = 4\n"
          b"# name 0 = prDM: Pressure, Digiquartz [db]\n"
          b"# name 1 = t090C: Temperature [ITS-90, deg C]\n"
          b"# name 2 = c0S/m: Conductivity [S/m]\n"
          b"# name 3 = flag: flag\n"
          b"# start_time = Aug 29 2008 06:00:00 [NMEA time, header]\n"
          b"# bad_flag = -9.990e-29\n"
          b"*END*\n"
          b"      3.100    21.0000   5.000000 0.0000e+00\n"
          b"      4.000    20.0000 -9.990e-29 0.0000e+00\n"
          b"      6.300    15.0000   4.500000 0.0000e+00\n"
          b"      8.100    10.0000   4.000000 0.0000e+00\n"
          b"      9.900     8.0000   3.800000 0.0000e+00\n")


@pytest.fixture
def casts(tmp_path):
    a, b = tmp_path / "a.cnv", tmp_path / "b.cnv"
    a.write_bytes(CAST_A)
    b.write_bytes(CAST_B)
    return a, b


def run(tool, *args):
    return subprocess.run([tool, "profile", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def csv_table(tool, *args):
    out = run(tool, *args)
    table = np.genfromtxt(io.StringIO(out), delimiter=",", names=True, deletechars="",
                          dtype=np.float64, encoding="utf-8")
    return table, out.splitlines()[0].split(",")


def by_column(ds, name):
    """The variable of a file's column: its own name, or the one that keeps it."""
    for v in ds.variables:
        if v == name or ds[v].attrs.get("original_name") == name:
            return ds[v]
    raise KeyError(name)


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


@pytest.mark.parametrize("args", [[], ["--bin", "1"], ["--cast", "down"]])
def test_values_are_the_csv_doubles(tool, casts, tmp_path, args):
    a, _ = casts
    nc = tmp_path / "a.nc"
    run(tool, a, *args, "--output", nc)
    table, names = csv_table(tool, a, *args)
    with xr.open_dataset(nc) as ds, xr.open_dataset(nc, mask_and_scale=False) as raw:
        # Bins along their centres; scans a sequence along obs.
        assert set(ds.dims) == {"bin_pressure" if args[:1] == ["--bin"] else "obs"}
        for name in names:
            assert same_bits(by_column(ds, name).values, table[name]), name
            missing = np.isnan(table[name])
            column = by_column(raw, name)
            if name != "nbin":
                assert column.attrs.get("_FillValue", FILL) == FILL
            if missing.any():
                # NaN in the CSV is the fill value in the file, never NaN
                # or the vendor's bad value.
                assert (column.values[missing] == FILL).all(), name
        assert ds["time"].values == np.datetime64("2008-08-28T12:33:46")
        assert ds["latitude"].values == -(25 + 27.85 / 60)
        assert ds["longitude"].values == 44 + 15.34 / 60
        assert str(ds["profile_name"].values) == "a.cnv"
        assert ds["dz_dtM"].attrs["original_name"] == "dz/dtM"
        assert ds["sigma_00"].attrs["original_name"] == "sigma-\u00e900"
        assert ds.attrs["Conventions"] == "CF-1.8" and ds.attrs["featureType"] == "profile"
        assert ds.attrs["instrument"] == "Sea-Bird SBE 9"
        history = ds.attrs["history"].splitlines()
        assert history[:2] == ["datcnv_date = Aug 28 2008 12:38:17, 5.30a",
                               "datcnv_in = a.hex a.con"]
        assert history[2].endswith(" profile " + " ".join(map(str, [a, *args])) +
                                   f" --output {nc}")


def compare(command_file, python_file, call=" eos80.profile("):
    with xr.open_dataset(command_file, decode_cf=False) as c, \
            xr.open_dataset(python_file, decode_cf=False) as p:
        assert list(c.dims) == list(p.dims) and dict(c.sizes) == dict(p.sizes)
        # The same variables in the same order, each with the same
        # attributes in the same order (its coordinates too).
        assert list(c.variables) == list(p.variables)
        for name in c.variables:
            cv, pv = c[name], p[name]
            assert cv.dims == pv.dims and cv.dtype == pv.dtype, name
            assert list(cv.attrs.items()) == list(pv.attrs.items()), name
            if cv.dtype.kind == "S":
                assert (cv.values == pv.values).all(), name
            else:
                assert same_bits(cv.values, pv.values), name
        ca, pa = dict(c.attrs), dict(p.attrs)
        ch, ph = ca.pop("history").splitlines(), pa.pop("history").splitlines()
        assert ca == pa
        assert ch[:-1] == ph[:-1]
        assert " seawater" in ch[-1] or "/seawater" in ch[-1]
        assert call in ph[-1], ph[-1]
        assert c.encoding["unlimited_dims"] == p.encoding["unlimited_dims"]


@pytest.mark.parametrize("args,options", [
    ([], {}), (["--bin", "1"], {"bin": 1.0}), (["--cast", "up"], {"cast": "up"}),
    (["--bin", "2", "--cast", "all", "--latitude", "10"], {"bin": 2.0, "cast": "all",
                                                          "latitude": 10.0})])
def test_python_writes_what_the_command_writes(tool, casts, tmp_path, args, options):
    a, _ = casts
    command, python = tmp_path / "command.nc", tmp_path / "python.nc"
    run(tool, a, *args, "--output", command)
    eos80.profile(eos80.read_cnv(a), **options).to_netcdf(python, engine="netcdf4")
    compare(command, python)


VENDOR = Path(__file__).resolve().parents[3] / "shared" / "casts" / "vendor"


@pytest.mark.filterwarnings("ignore::UserWarning")
@pytest.mark.parametrize("args, steps", [
    ([], lambda ds: ds),
    (["--cast", "down"], lambda ds: eos80.split(ds, "down")),
    (["--filter", "prSM=0.15", "--loop-edit", "0.25", "--wild-edit", "2,20,100"],
     lambda ds: eos80.wild_edit(eos80.loop_edit(eos80.low_pass(ds, {"prSM": 0.15}), 0.25),
                                2, 20, 100)),
])
def test_a_processed_cast_writes_what_the_command_writes(tool, tmp_path, args, steps):
    raw = VENDOR / "CAST0002_mod.cnv"
    if not raw.exists():
        pytest.skip(f"the vendor's file {raw} is absent")
    command, python = tmp_path / "command.nc", tmp_path / "python.nc"
    subprocess.run([tool, "process", raw, *args, "--output", command], check=True,
                   capture_output=True)
    eos80.as_netcdf(steps(eos80.read_cnv(raw))).to_netcdf(python, engine="netcdf4")
    compare(command, python, call="as_netcdf()")


def test_the_bins_of_bin_average_are_refused_by_as_netcdf(casts):
    a, _ = casts
    with pytest.warns(UserWarning):
        binned = eos80.bin_average(eos80.read_cnv(a), 1.0, cast="both")
    with pytest.raises(ValueError, match=r"as_netcdf: the dataset is binned; profile\(ds, "
                                         r"bin=\.\.\.\)"):
        eos80.as_netcdf(binned)


def test_cruise_of_bins_is_orthogonal_on_the_union_of_bins(tool, casts, tmp_path):
    a, b = casts
    nc = tmp_path / "cruise.nc"
    run(tool, a, b, "--bin", "1", "--output", nc)
    tables = [csv_table(tool, cast, "--bin", "1")[0] for cast in (a, b)]
    centres = sorted(set(tables[0]["bin_pressure"]) | set(tables[1]["bin_pressure"]))
    with xr.open_dataset(nc) as ds:
        assert ds.sizes["profile"] == 2
        assert list(ds["bin_pressure"].values) == centres
        assert list(ds["profile_name"].values) == ["a.cnv", "b.cnv"]
        assert ds["salinity"].dims == ("profile", "bin_pressure")
        lat = ds["latitude"].values
        assert lat[0] == -(25 + 27.85 / 60) and np.isnan(lat[1])
        assert list(ds["time"].values) == [np.datetime64("2008-08-28T12:33:46"),
                                           np.datetime64("2008-08-29T06:00:00")]
        for i, table in enumerate(tables):
            where = np.searchsorted(centres, table["bin_pressure"])
            others = np.setdiff1d(np.arange(len(centres)), where)
            for name in ("salinity", "sigma_theta", "t090C", "c0S/m"):
                column = by_column(ds, name).values[i]
                assert same_bits(column[where], table[name]), name
                assert np.isnan(column[others]).all(), name
            assert (ds["nbin"].values[i][where] == table["nbin"]).all()
            assert (ds["nbin"].values[i][others] == 0).all()
        # Cast b has no descent rate: missing throughout.
        assert np.isnan(ds["dz_dtM"].values[1]).all()
        # b has no position: no CF profiles.
        assert "featureType" not in ds.attrs
        assert "a.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a" in ds.attrs["history"]


def test_cruise_of_scans_is_a_contiguous_ragged_array(tool, casts, tmp_path):
    a, b = casts
    nc = tmp_path / "cruise.nc"
    # Each profile needs its position (b has none) and time.
    where = ["--latitude", "10", "--longitude", "20"]
    run(tool, a, b, *where, "--output", nc)
    tables = [csv_table(tool, cast, *where)[0] for cast in (a, b)]
    with xr.open_dataset(nc) as ds:
        assert list(ds["rowSize"].values) == [len(t) for t in tables]
        assert ds["rowSize"].attrs["sample_dimension"] == "obs"
        assert ds.sizes["obs"] == sum(len(t) for t in tables)
        assert ds["prDM"].attrs["axis"] == "Z"
        start = 0
        for t in tables:
            rows = slice(start, start + len(t))
            for name in ("prDM", "t090C", "c0S/m", "salinity", "n2", "geopotential_anomaly"):
                if name in t.dtype.names:
                    assert same_bits(by_column(ds, name).values[rows], t[name]), name
                else:
                    # A column the cast lacks: missing in its rows.
                    assert np.isnan(by_column(ds, name).values[rows]).all(), name
            start += len(t)
        assert np.isnan(ds["dz_dtM"].values[len(tables[0]):]).all()
        assert set(ds["salinity"].encoding["coordinates"].split()) == {
            "latitude", "longitude", "prDM", "profile_name", "time"}


def test_every_unit_parses_with_udunits(tool, casts, tmp_path):
    udunits = shutil.which("udunits2")
    if udunits is None:
        pytest.skip("udunits2 (Debian's udunits-bin) is not installed")
    a, b = casts
    csv = tmp_path / "c.csv"
    csv.write_text("pressure,temperature,conductivity,latitude\n0,20,50,10\n10,15,45,10\n")
    files = []
    for args in ([a], [a, "--bin", "1"], [a, b, "--bin", "1"], [a, b],
                 [csv, "--conductivity-unit", "uS/cm"], [csv, "--reference-pressure", "1000"]):
        files.append(tmp_path / f"u{len(files)}.nc")
        run(tool, *args, "--output", files[-1])
    units = set()
    for f in files:
        with xr.open_dataset(f, decode_cf=False) as ds:
            units |= {str(ds[v].attrs["units"]) for v in ds.variables if "units" in ds[v].attrs}
    # Every unit the derived table and the .cnv columns of the casts give.
    assert {"dbar", "degree_Celsius", "S m-1", "uS cm-1", "1", "kg m-3", "m3 kg-1", "m s-1",
            "J kg-1 K-1", "K dbar-1", "umol kg-1", "m", "J kg-1", "s-2", "degrees_north",
            "degrees_east", "seconds since 1970-01-01"} <= units
    # And the other .cnv units the reader turns into UDUNITS, carried in a
    # file's own columns.
    spellings = ["psi", "deg F", "mmho/cm", "PSS-78", "seconds", "julian days", "umol/kg",
                 "umol/l", "ml/l", "mg/l", "ug/l", "mg/m^3", "V", "Hz", "1/m", "%",
                 "% saturation", "10^-8 * m^3/kg", "J/kg"]
    header = ["* Sea-Bird SBE 9 Data File:", f"# nquan = {3 + len(spellings)}",
              "# name 0 = prDM: Pressure, Digiquartz [db]",
              "# name 1 = t090C: Temperature [ITS-90, deg C]",
              "# name 2 = c0S/m: Conductivity [S/m]"]
    header += [f"# name {3 + k} = x{k}: carried [{u}]" for k, u in enumerate(spellings)]
    row = "      1.000    10.0000   4.000000" + "    1.0000" * len(spellings)
    carried = tmp_path / "carried.cnv"
    carried.write_text("\n".join(header + ["*END*", row, row.replace("1.000 ", "2.000 ", 1)])
                       + "\n", encoding="latin-1")
    files.append(tmp_path / "carried.nc")
    run(tool, carried, "--output", files[-1])
    with xr.open_dataset(files[-1], decode_cf=False) as ds:
        got = {str(ds[f"x{k}"].attrs.get("units", "")) for k in range(len(spellings))}
    assert "" not in got and len(got) >= 15, got
    units |= got
    for u in sorted(units):
        r = subprocess.run([udunits, "-H", u, "-W", ""], capture_output=True, text=True)
        assert r.returncode == 0 and "Don't recognize" not in r.stderr, (u, r.stderr)


TABLE = VENDOR.parent.parent / "tools" / "cf" / "tables" / "cf-standard-name-table.xml"


def cf_faults(path):
    """What CF forbids, as the CF checker finds it, read back directly: a
    coordinate variable with a fill value, missing or non-monotonic values;
    two variable names equal ignoring case; a standard name not in the
    table (where ../shared has it)."""
    import netCDF4

    names = None
    if TABLE.exists():
        text = TABLE.read_text()
        names = set(re.findall(r'<entry id="([^"]+)">', text))
        names |= set(re.findall(r'<alias id="([^"]+)">', text))
    faults = []
    with netCDF4.Dataset(path) as nc:
        lower = [v.lower() for v in nc.variables]
        faults += [f"{v}: a name taken in another case" for v in nc.variables
                   if lower.count(v.lower()) > 1]
        for name, v in nc.variables.items():
            if v.dimensions == (name,):
                if "_FillValue" in v.ncattrs():
                    faults.append(f"{name}: a coordinate variable with _FillValue")
                values = np.ma.getdata(v[:]).astype(np.float64)
                step = np.diff(values)
                if np.isnan(values).any() or not ((step > 0).all() or (step < 0).all()):
                    faults.append(f"{name}: a coordinate variable not monotonic")
            if names is not None and "standard_name" in v.ncattrs() \
                    and v.standard_name not in names:
                faults.append(f"{name}: standard_name {v.standard_name} is not in the table")
    return faults


def test_files_hold_what_cf_asks(tool, casts, tmp_path):
    pytest.importorskip("netCDF4")
    a, b = casts
    mixed = tmp_path / "m.csv"
    mixed.write_text("pressure,temperature,salinity,Oxygen,oxygen\n1,10,35,5,6\n2,9,35,5,6\n"
                     "3,8,35,5,6\n2.5,8.5,35,5,6\n")
    runs = [[a], [a, "--bin", "1"], [a, "--bin", "1", "--cast", "both"], [a, b, "--bin", "1"],
            [a, b, "--bin", "1", "--cast", "both"], [a, b], [mixed], [mixed, "--bin", "1"]]
    for k, args in enumerate(runs):
        nc = tmp_path / f"f{k}.nc"
        run(tool, *args, "--output", nc)
        assert cf_faults(nc) == [], args


@pytest.mark.filterwarnings("ignore::UserWarning")
def test_vendor_files_hold_what_cf_asks(tool, tmp_path):
    shared = VENDOR.parent
    files = [shared / "sta0860.cnv", shared / "SBE19plus_0033-seasoft-convert-Ox-Sat.cnv",
             VENDOR / "CAST0002_mod.cnv", VENDOR / "19plus_V2_CTD-processing_example.cnv"]
    if not all(f.exists() for f in files):
        pytest.skip(f"the vendor's files in {shared} are absent")
    runs = [[f] for f in files] + [[f, "--bin", "1"] for f in files] + [files[1:] + ["--bin", "1"]]
    for k, args in enumerate(runs):
        nc = tmp_path / f"v{k}.nc"
        run(tool, *args, "--output", nc)
        assert cf_faults(nc) == [], args


@pytest.mark.parametrize("mark, time", [
    (b" [Instrument's time stamp, header]", True), (b" [NMEA time, header]", True),
    (b" [DatCnv date, localtime]", False), (b"", False)])
def test_time_only_from_the_casts_clock(tool, tmp_path, mark, time):
    """read_cnv keeps the vendor's note of the start time's clock; profile
    takes the time from it as the command does, and as_netcdf warns where
    it does not."""
    path = tmp_path / "t.cnv"
    path.write_bytes(CAST_A.replace(b" [Instrument's time stamp, header]", mark))
    ds = eos80.read_cnv(path)
    assert ds.attrs["start_time"] == "2008-08-28T12:33:46"
    assert ds.attrs.get("start_time_source", "") == mark.decode()[2:-1]
    command = tmp_path / "command.nc"
    run(tool, path, "--output", command)
    python = tmp_path / "python.nc"
    eos80.profile(ds).to_netcdf(python, engine="netcdf4")
    for nc in (command, python):
        with xr.open_dataset(nc) as out:
            assert ("time" in out.coords) == time
            assert (out.attrs.get("featureType") == "profile") == time
    if time:
        eos80.as_netcdf(ds)
    else:
        with pytest.warns(UserWarning, match="no time in the NetCDF file"):
            eos80.as_netcdf(ds)
