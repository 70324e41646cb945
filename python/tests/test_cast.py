"""The cast faces of the package: read_cnv, profile (the twin of `seawater
profile`, to the last bit), the quantities along a profile, and names and
units on xarray results."""
import io
import subprocess

import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")

# ITS-90 and S/m, a flagged conductivity, an NMEA latitude; loops on the way
# down and an upcast, for the bins.
CNV = """* Sea-Bird SBE 9 Data File:
* NMEA Latitude = 25 27.85 S
* NMEA Longitude = 044 15.34 E
# nquan = 5
# name 0 = prDM: Pressure, Digiquartz [db]
# name 1 = t090C: Temperature [ITS-90, deg C]
# name 2 = c0S/m: Conductivity [S/m]
# name 3 = flag: flag
# name 4 = flag: flag
# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, header]
# bad_flag = -9.990e-29
*END*
      0.400    22.5007   5.104841 0.0000e+00 0.0000e+00
      1.300    22.4001   5.101234 0.0000e+00 0.0000e+00
      1.100    22.4100   5.102000 0.0000e+00 0.0000e+00
      2.200    21.0000 -9.990e-29 0.0000e+00 0.0000e+00
      2.900    18.1234   4.701234 0.0000e+00 0.0000e+00
      3.600    15.0000   4.400000 0.0000e+00 0.0000e+00
      4.100    12.0000   4.100000 0.0000e+00 0.0000e+00
      3.300    14.0000   4.300000 0.0000e+00 0.0000e+00
      3.000    14.5000   4.350000 0.0000e+00 0.0000e+00
      3.200    14.4000   4.340000 0.0000e+00 0.0000e+00
      2.000    19.0000   4.800000 0.0000e+00 0.0000e+00
      1.700    20.0000   4.900000 0.0000e+00 0.0000e+00
      1.600 -9.990e-29   4.910000 0.0000e+00 0.0000e+00
"""


@pytest.fixture
def cnv(tmp_path):
    path = tmp_path / "cast.cnv"
    path.write_text(CNV)
    return path


def tool_output(tool, args):
    out = subprocess.run([tool, "profile", *map(str, args)], check=True, capture_output=True,
                         text=True).stdout
    return np.genfromtxt(io.StringIO(out), delimiter=",", names=True, deletechars="",
                         dtype=np.float64), out.splitlines()[0].split(",")


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


def test_read_cnv(cnv):
    ds = eos80.read_cnv(cnv)
    assert list(ds.coords) == ["prDM"]
    assert ds["prDM"].attrs == {"units": "db", "long_name": "Pressure, Digiquartz",
                                "standard_name": "sea_water_pressure", "cnv_column": 0,
                                "cnv_name": "prDM: Pressure, Digiquartz [db]",
                                "cnv_format": "%11.3f"}
    assert ds["t090C"].attrs["units"] == "ITS-90, deg C"
    assert ds["c0S/m"].attrs["standard_name"] == "sea_water_electrical_conductivity"
    assert list(ds.data_vars) == ["t090C", "c0S/m", "flag", "flag_2"]
    assert np.isnan(ds["c0S/m"].values[3]) and ds["c0S/m"].values[2] == 5.102
    assert ds.attrs["latitude"] == -(25 + 27.85 / 60)
    assert ds.attrs["longitude"] == 44 + 15.34 / 60
    assert ds.attrs["start_time"] == "2008-08-28T12:33:46"
    assert ds.attrs["bad_flag"] == -9.99e-29


def test_read_cnv_errors_name_the_line(tmp_path):
    bad = tmp_path / "bad.cnv"
    bad.write_text(CNV.replace("    18.1234 ", "    18.12x4 "))
    with pytest.raises(ValueError, match=r"bad.cnv: line 17, column t090C: \"18.12x4\" is not"):
        eos80.read_cnv(bad)
    with pytest.raises(OSError):
        eos80.read_cnv(tmp_path / "none.cnv")


@pytest.mark.parametrize("args", [[], ["--reference-pressure", "1000"],
                                  ["--cast", "down"], ["--cast", "up"]])
def test_profile_is_the_tools_to_the_last_bit(tool, cnv, args):
    table, names = tool_output(tool, [cnv, *args])
    options = {"reference_pressure": 1000.0} if args[:1] == ["--reference-pressure"] else {}
    if args[:1] == ["--cast"]:
        options["cast"] = args[1]
    out = eos80.profile(eos80.read_cnv(cnv), **options)
    assert table.size >= 5
    derived = names[5:]
    assert derived[0] == "salinity" and "n2" in derived
    for name in derived:
        assert same_bits(out[name].values, table[name]), name
    assert same_bits(out["prDM"].values, table["prDM"])


@pytest.mark.parametrize("args", [["--bin", "1"], ["--bin", "2", "--cast", "all"],
                                  ["--bin", "1", "--cast", "up", "--min-samples", "2"]])
def test_bins_are_the_tools_to_the_last_bit(tool, cnv, args):
    table, names = tool_output(tool, [cnv, *args])
    options = {"bin": float(args[1])}
    if "--cast" in args:
        options["cast"] = args[args.index("--cast") + 1]
    if "--min-samples" in args:
        options["min_samples"] = int(args[-1])
    out = eos80.profile(eos80.read_cnv(cnv), **options)
    assert table.size >= 2
    assert same_bits(out["bin_pressure"].values, table["bin_pressure"])
    # The command's NetCDF names: c0S/m is c0S_m, keeping its name.
    assert out["c0S_m"].attrs["original_name"] == "c0S/m"
    for name in names[1:]:
        assert same_bits(out[name.replace("/", "_")].values, table[name]), name


def test_profile_of_a_csv_like_dataset_names_and_units():
    p = np.array([0.0, 500.0, 1000.0])
    ds = xr.Dataset({"temperature": ("pressure", [20.0, 10.0, 5.0]),
                     "conductivity": ("pressure", [4.8, 3.9, 3.4], {"units": "S/m"})},
                    coords={"pressure": p})
    out = eos80.profile(ds, latitude=30.0)
    s = eos80.salinity(ds.conductivity * 10.0, ds.temperature, ds.pressure)
    assert same_bits(out["salinity"], s)
    # UDUNITS spellings, as the command's NetCDF files have them.
    for name, units, standard in [("sigma_theta", "kg m-3", "sea_water_sigma_theta"),
                                  ("potential_temperature", "degree_Celsius",
                                   "sea_water_potential_temperature"),
                                  ("n2", "s-2", "square_of_brunt_vaisala_frequency_in_sea_water"),
                                  ("geopotential_anomaly", "J kg-1", None),
                                  ("conductivity", "S m-1", "sea_water_electrical_conductivity"),
                                  ("pressure", "dbar", "sea_water_pressure")]:
        assert out[name].attrs["units"] == units
        assert out[name].attrs.get("standard_name") == standard
        # The rows a sequence along obs, as the command's NetCDF has them.
        assert out[name].dims == ("obs",)
    sigma = eos80.profile(ds, reference_pressure=2000)
    assert "sigma_2000" in sigma and "potential_temperature_2000" in sigma
    assert "standard_name" not in sigma["sigma_2000"].attrs
    # A Dataset has no lines: its errors name the variable alone.
    with_latitude = ds.assign(latitude=("pressure", [30.0, 30.0, 30.0]))
    with pytest.raises(ValueError, match=r"^dataset: column latitude: the file has a latitude"):
        eos80.profile(with_latitude, latitude=30.0)


def test_potential_quantities():
    assert abs(eos80.potentialTemperature(40, 40, 10000, 0) - 36.89073) < 5e-6
    theta = eos80.potentialTemperature(35, np.array([2.0, 10.0]), 4000, 0)
    assert same_bits(eos80.potentialDensity(35, [2.0, 10.0], 4000, 0),
                     eos80.density(35, theta, 0))


def test_along_a_profile_axis_or_dimension():
    S = np.full((2, 4), 35.0)
    T = np.array([[20.0, 15.0, 10.0, 8.0], [8.0, 10.0, 15.0, 20.0]])
    P = np.array([0.0, 100.0, 200.0, 300.0])
    n2 = eos80.buoyancyFrequency(S, T, P, 45)
    assert np.isnan(n2[:, [0, 3]]).all()
    assert (n2[0, 1:3] > 0).all() and (n2[1, 1:3] < 0).all()
    # The same along the first axis, and along a named xarray dimension.
    assert same_bits(eos80.buoyancyFrequency(S.T, T.T, P[:, None], 45, axis=0), n2.T)
    da = xr.DataArray(T, dims=("station", "pressure"))
    named = eos80.buoyancyFrequency(35.0, da, xr.DataArray(P, dims="pressure"), 45,
                                    dim="pressure")
    assert named.dims == ("station", "pressure") and named.name == "n2"
    assert same_bits(named, n2)
    phi = eos80.geopotentialAnomaly(S, T, P)
    assert (phi[:, 0] == 0).all()
    delta = eos80.volumeAnomaly(S, T, P)
    assert same_bits(phi[0, 1], (delta[0, 0] + delta[0, 1]) / 2 * (100 * 1e4))
    with pytest.raises(ValueError, match="dim="):
        eos80.geopotentialAnomaly(da, da, xr.DataArray(P, dims="pressure"))


def test_dask_needs_the_profile_in_one_chunk():
    dask = pytest.importorskip("dask.array")
    T = np.linspace(20, 2, 1000)
    P = np.linspace(0, 5000, 1000)
    one = eos80.geopotentialAnomaly(35.0, dask.from_array(T, chunks=-1), P)
    assert same_bits(one.compute(), eos80.geopotentialAnomaly(35.0, T, P))
    with pytest.raises(ValueError, match="4 dask chunks"):
        eos80.geopotentialAnomaly(35.0, dask.from_array(T, chunks=250), P)
    stations = xr.DataArray(dask.from_array(np.tile(T, (3, 1)), chunks=(1, 1000)),
                            dims=("station", "z"))
    lazy = eos80.geopotentialAnomaly(35.0, stations, xr.DataArray(P, dims="z"), dim="z")
    assert same_bits(lazy.compute()[2], eos80.geopotentialAnomaly(35.0, T, P))
    with pytest.raises(ValueError, match="'z' is in 2 dask chunks"):
        eos80.geopotentialAnomaly(35.0, stations.chunk({"z": 500}), xr.DataArray(P, dims="z"),
                                  dim="z")


def test_xarray_results_are_named_after_the_quantity():
    ds = xr.Dataset({"temperature": ("z", [20.0, 10.0]),
                     "conductivity": ("z", [50.0, 40.0], {"units": "mS/cm"})},
                    coords={"pressure": ("z", [0.0, 500.0])})
    s = eos80.salinity(ds.conductivity, ds.temperature, ds.pressure)
    rho = eos80.density(s, ds.temperature, ds.pressure)
    assert s.name == "salinity" and s.attrs["units"] == "1"
    assert rho.name == "density" and rho.attrs["units"] == "kg/m^3"
    assert isinstance(eos80.density(35.0, 10.0, 0.0), float)


def test_the_option_table_has_the_functions_options_not_the_commands():
    from eos80 import _cast
    keywords = {row[0] for row in _cast.options()}
    assert {"latitude", "bin", "cast", "reference_pressure", "wild_edit"} <= keywords
    # files, threads and eval's own are the command's alone
    assert not keywords & {"output", "output_dir", "output_format", "jobs", "list"}
