"""DataArrays in the functions: the units (and temperature scale) their
attributes give are converted as the command converts a file's columns, an
unknown unit is an error, and anything without units is taken in the
documented ones (S, degC IPTS-68, dbar, mS/cm, degrees)."""
import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")

C = np.array([30.0, 42.914, 55.0])  # mS/cm
T = np.array([2.0, 15.0, 28.5])  # degC
P = np.array([0.0, 1000.0, 4000.0])  # dbar


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


def labelled(values, units=None, scale=None):
    attrs = {}
    if units is not None:
        attrs["units"] = units
    if scale is not None:
        attrs["temperature_scale"] = scale
    return xr.DataArray(values, dims="z", attrs=attrs)


# (argument, units, temperature scale, the values as given, the same in the
# formulas' units by the documented factors: 1 S/m = 10 mS/cm, 1 uS/cm =
# 0.001 mS/cm, 1 psi = 0.6894757 dbar, T68 = 1.00024 T90.)
CONVERTED = [
    ("C", "S/m", None, C / 10.0, C / 10.0 * 10.0),
    ("C", "S m-1", None, C / 10.0, C / 10.0 * 10.0),
    ("C", "uS/cm", None, C * 1000.0, C * 1000.0 / 1000.0),
    ("C", "\u00b5S/cm", None, C * 1000.0, C * 1000.0 / 1000.0),
    ("C", "mS cm-1", None, C, C),
    ("C", "mmho/cm", None, C, C),
    ("P", "psi", None, P / 0.6894757, P / 0.6894757 * 0.6894757),
    ("P", "dbar", None, P, P),
    ("P", "decibar", None, P, P),
    ("P", "db", None, P, P),
    ("T", "ITS-90, deg C", None, T, T * 1.00024),
    ("T", "degC", "ITS-90", T, T * 1.00024),
    ("T", "degree_Celsius", "its90", T, T * 1.00024),
    ("T", "IPTS-68, deg C", None, T, T),
    ("T", "\u00b0C", "ITS-90", T, T * 1.00024),
    ("T", "degC", None, T, T),
    ("T", "degC", "IPTS-68", T, T),
    ("T", None, "ITS-90", T, T * 1.00024),
]


@pytest.mark.parametrize("argument, units, scale, given, formula", CONVERTED)
def test_units_are_converted_as_the_command_converts_them(argument, units, scale, given,
                                                          formula):
    plain = {"C": C, "T": T, "P": P}
    plain[argument] = formula
    expected = eos80.salinity(plain["C"], plain["T"], plain["P"])
    args = {"C": C, "T": T, "P": P}
    args[argument] = labelled(given, units, scale)
    got = eos80.salinity(args["C"], args["T"], args["P"])
    assert isinstance(got, xr.DataArray)
    assert same_bits(got, expected), (units, scale)


def test_fahrenheit_on_either_scale():
    F = T * 1.8 + 32.0
    rho = eos80.density(35.0, labelled(F, "deg F"), 0.0)
    np.testing.assert_allclose(rho, eos80.density(35.0, T, 0.0), rtol=1e-15)
    rho90 = eos80.density(35.0, labelled(F, "degF", "ITS-90"), 0.0)
    np.testing.assert_allclose(rho90, eos80.density(35.0, T * 1.00024, 0.0), rtol=1e-15)
    assert not same_bits(rho, rho90)


def test_a_conversion_is_seen_in_the_result():
    # ITS-90 against IPTS-68 moves salinity by a few thousandths; S/m
    # against mS/cm by a factor of ten in conductivity.
    s68 = eos80.salinity(C, T, P)
    s90 = eos80.salinity(C, labelled(T, "ITS-90, deg C"), P)
    assert 0.0005 < np.max(np.abs(s90.values - s68)) < 0.01
    assert np.all(eos80.salinity(labelled(C / 10.0, "S/m"), T, P) > 20.0)


@pytest.mark.parametrize("call, message", [
    (lambda: eos80.salinity(labelled(C, "furlongs"), T, P),
     r'salinity: argument C: units "furlongs" are not mS/cm, S/m or uS/cm'),
    (lambda: eos80.density(35.0, labelled(T, "K"), 0.0),
     r'density: argument T: units "K" are not degC or degF'),
    (lambda: eos80.density(35.0, T, labelled(P, "bar")),
     r'density: argument P: units "bar" are not dbar, db, decibar, decibars or psi'),
    (lambda: eos80.density(35.0, labelled(T, "degC", "kelvin"), 0.0),
     r'density: argument T: temperature scale "kelvin" is not ipts68 or its90'),
    (lambda: eos80.density(35.0, labelled(T, "ITS-90, deg C", "IPTS-68"), 0.0),
     r'density: argument T: units "ITS-90, deg C" say ITS-90 and the temperature scale '
     r'IPTS-68: give one'),
    (lambda: eos80.density(labelled([35.0], "g/kg"), 10.0, 0.0),
     r'density: argument S: units "g/kg" are not those of practical salinity'),
    (lambda: eos80.depth(1000.0, labelled([45.0], "radians")),
     r'depth: argument latitude: units "radians" are not degrees north'),
    (lambda: eos80.potentialTemperature(35.0, 10.0, 1000.0, labelled([0.0], "Pa")),
     r'potentialTemperature: argument Pr: units "Pa" are not dbar'),
    (lambda: eos80.density(35.0, 10.0, labelled(P, "dbar", "ITS-90")),
     r'density: argument P: a temperature scale is for a temperature, not a pressure'),
])
def test_units_that_cannot_be_read_are_an_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


# The along-profile functions take their profiles as the element-wise ones
# take their arguments: S, T and P here are a stable three-sample profile.
S = np.array([35.0, 35.0, 35.0])
ALONG = [
    (lambda s, t, p: eos80.geopotentialAnomaly(s, t, p)),
    (lambda s, t, p: eos80.buoyancyFrequency(s, t, p, 30.0)),
]


@pytest.mark.parametrize("along", ALONG)
@pytest.mark.parametrize("argument, units, scale, given, formula", [
    ("P", "psi", None, P / 0.6894757, P / 0.6894757 * 0.6894757),
    ("T", "ITS-90, deg C", None, T[::-1], T[::-1] * 1.00024),
    ("T", "degC", "ITS-90", T[::-1], T[::-1] * 1.00024),
])
def test_along_a_profile_units_are_converted(along, argument, units, scale, given, formula):
    plain = {"S": S, "T": T[::-1], "P": P}
    plain[argument] = formula
    expected = along(plain["S"], plain["T"], plain["P"])
    args = {"S": labelled(S), "T": labelled(T[::-1]), "P": labelled(P)}
    args[argument] = labelled(given, units, scale)
    got = along(args["S"], args["T"], args["P"])
    assert same_bits(got, expected), (units, scale)
    # and the conversion is seen: the same numbers taken as dbar and IPTS-68
    # are another profile.
    args[argument] = labelled(given)
    assert not same_bits(along(args["S"], args["T"], args["P"]), expected)


@pytest.mark.parametrize("along", ALONG)
def test_along_a_profile_a_plain_array_runs_along_the_dataarrays(along):
    # One profile of three samples, not three times three.
    got = along(labelled(S), T[::-1], P)
    assert got.dims == ("z",)
    assert same_bits(got, along(S, T[::-1], P))


@pytest.mark.parametrize("call, message", [
    (lambda: eos80.geopotentialAnomaly(S, labelled(T, "K"), P),
     r'geopotentialAnomaly: argument T: units "K" are not degC or degF'),
    (lambda: eos80.buoyancyFrequency(S, T, labelled(P, "bar"), 30.0),
     r'buoyancyFrequency: argument P: units "bar" are not dbar'),
    (lambda: eos80.buoyancyFrequency(S, T, P, xr.DataArray(30.0, attrs={"units": "radians"})),
     r'buoyancyFrequency: argument latitude: units "radians" are not degrees north'),
])
def test_along_a_profile_units_that_cannot_be_read_are_an_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_without_units_the_documented_units():
    expected = eos80.salinity(C, T, P)
    assert same_bits(eos80.salinity(labelled(C), labelled(T), labelled(P)), expected)
    assert same_bits(eos80.salinity(labelled(C, ""), labelled(T, ""), labelled(P, "")), expected)
    # Only DataArrays carry units: plain arrays are never converted.
    assert same_bits(eos80.salinity(C, T, P), expected)
    # Practical salinity and latitude in their usual spellings pass as they are.
    assert same_bits(eos80.density(labelled([35.0], "PSU"), 10.0, 0.0),
                     eos80.density([35.0], 10.0, 0.0))
    assert same_bits(eos80.depth(1000.0, labelled([45.0], "degrees_north")),
                     eos80.depth(1000.0, [45.0]))


def test_a_cnv_cast_gives_the_reductions_salinity(tmp_path):
    # read_cnv writes the file's units into the attributes; the functions
    # read them back: S/m, ITS-90 and db give the salinity profile gives.
    from conftest import ROOT

    ds = eos80.read_cnv(ROOT / "examples" / "scans.cnv")
    s = eos80.salinity(ds["c0S/m"], ds.t090C, ds.prDM)
    reduced = eos80.profile(ds)
    assert same_bits(s, reduced.salinity)
    assert 35.0 < float(s.mean()) < 37.0
    # Potential temperature: IPTS-68 from the function (its attribute says
    # so), the input's ITS-90 from profile; each read back as it says.
    theta68 = eos80.potentialTemperature(s, ds.t090C, ds.prDM, 0.0)
    assert theta68.attrs["temperature_scale"] == "IPTS-68"
    # (profile's rows run along obs, the file's along its pressure.)
    theta90 = s.copy(data=reduced.potential_temperature.values)
    theta90.attrs = dict(reduced.potential_temperature.attrs)
    assert theta90.attrs["temperature_scale"] == "ITS-90"
    assert same_bits(eos80.density(s, theta68, 0.0), eos80.density(s.values, theta68.values, 0.0))
    np.testing.assert_allclose(eos80.density(s, theta90, 0.0), eos80.density(s, theta68, 0.0),
                               rtol=1e-15)


def test_dask_backed_dataarrays_stay_lazy():
    pytest.importorskip("dask.array")
    lazy = labelled(np.tile(C / 10.0, 1000), "S/m").chunk({"z": 600})
    s = eos80.salinity(lazy, np.tile(T, 1000), np.tile(P, 1000))
    assert s.chunks is not None
    assert same_bits(s.compute(), eos80.salinity(np.tile(C, 1000), np.tile(T, 1000),
                                                 np.tile(P, 1000)))


@pytest.mark.parametrize("attrs, scaled", [
    ({"units": "degC", "temperature_scale": "ITS-90"}, True),
    ({"units": "ITS-90, deg C"}, True),
    ({"temperature_scale": "its90"}, True),
    ({"units": "degC"}, False),
    ({}, False),
])
def test_profile_reads_the_scale_a_datasets_temperature_says(attrs, scaled):
    # The same rule for the reduction of a dataset of the command's CSV
    # columns as for the functions: a scale its attributes say is the
    # --temperature-scale the command would be given.
    ds = xr.Dataset({"temperature": ("pressure", T, attrs), "conductivity": ("pressure", C)},
                    coords={"pressure": P})
    out = eos80.profile(ds)
    assert same_bits(out.salinity, eos80.salinity(C, T * 1.00024 if scaled else T, P))
    assert same_bits(out.salinity, eos80.salinity(ds.conductivity, ds.temperature, ds.pressure))
    assert out.potential_temperature.attrs["temperature_scale"] == ("ITS-90" if scaled
                                                                    else "IPTS-68")
    # The keyword, when given, stands.
    assert same_bits(eos80.profile(ds, temperature_scale="ipts68").salinity,
                     eos80.salinity(C, T, P))


@pytest.mark.parametrize("variable, units", [("temperature", "degF"), ("pressure", "psi"),
                                             ("temperature", "K")])
def test_profile_refuses_what_the_commands_csv_cannot_hold(variable, units):
    ds = xr.Dataset({"temperature": ("pressure", T), "conductivity": ("pressure", C)},
                    coords={"pressure": P})
    ds[variable].attrs["units"] = units
    with pytest.raises(ValueError, match=f"profile: {variable}: .*{units}"):
        eos80.profile(ds)


def test_a_cnv_temperature_without_brackets_has_the_scale_of_its_short_name(tmp_path):
    # t090C with no unit in brackets is ITS-90 by its name: read_cnv says so
    # in temperature_scale, and the functions read it.
    cnv = tmp_path / "bare.cnv"
    cnv.write_text("* Sea-Bird SBE 9 Data File:\n# nquan = 5\n"
                   "# name 0 = prDM: Pressure\n# name 1 = t090C: Temperature\n"
                   "# name 2 = c0S/m: Conductivity\n# name 3 = t168C: Temperature, 2\n"
                   "# name 4 = c1S/m: Conductivity, 2\n*END*\n"
                   "     10.000    20.0000   4.800000    20.0000   4.800000\n"
                   "    500.000     8.0000   3.600000     8.0000   3.600000\n")
    ds = eos80.read_cnv(cnv)
    assert ds.t090C.attrs["temperature_scale"] == "ITS-90" and ds.t090C.attrs["units"] == ""
    assert ds.t168C.attrs["temperature_scale"] == "IPTS-68"
    assert "temperature_scale" not in ds["c0S/m"].attrs
    s = eos80.salinity(ds["c0S/m"] * 10.0, ds.t090C, ds.prDM)
    assert same_bits(s, eos80.profile(ds).salinity)
    assert same_bits(s, eos80.salinity([48.0, 36.0], np.array([20.0, 8.0]) * 1.00024,
                                       [10.0, 500.0]))
    assert same_bits(eos80.salinity(ds["c1S/m"] * 10.0, ds.t168C, ds.prDM),
                     eos80.profile(ds, sensor=2).salinity)
