"""eos80.profile's keywords are the command's options, read and checked by
the same table: a bad value is a ValueError naming the keyword and what it
takes, an alias gives the canonical name's bits, and no value of any type
crashes the interpreter. The file's own columns keep their names, and a
column the reduction adds under a taken name is renamed with a warning."""
import warnings

import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")


def csv_like(units="mS/cm"):
    p = np.array([0.0, 0.6, 1.2, 2.0, 2.6, 3.4, 4.1])
    t = np.array([24.0, 23.9, 23.7, 22.0, 20.5, 18.0, 16.2])
    c = np.array([54.1, 54.0, 53.8, 52.4, 50.9, 48.6, 46.9])
    factor = {"mS/cm": 1.0, "S/m": 0.1, "uS/cm": 1000.0}[units]
    return xr.Dataset({"temperature": ("pressure", t),
                       "conductivity": ("pressure", c * factor)},
                      coords={"pressure": p})


def same_bits(x, y):
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    return x.shape == y.shape and bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))


# (keywords, the start of the message: the keyword, then why, with what it
# takes.)
BAD = [
    ({"bin": -1}, r"^bin: -1 is not a positive bin size$"),
    ({"bin": 0}, r"^bin: 0 is not a positive bin size$"),
    ({"bin": float("nan")}, r"^bin: nan is not a positive bin size$"),
    ({"bin": float("inf")}, r"^bin: inf is not a positive bin size$"),
    ({"bin": "wide"}, r'^bin: "wide" is not a number'),
    ({"latitude": 123}, r"^latitude: 123 is outside \[-90, 90\]$"),
    ({"latitude": -90.5}, r"^latitude: -90.5 is outside \[-90, 90\]$"),
    ({"latitude": float("nan")}, r"^latitude: nan is outside \[-90, 90\]$"),
    ({"cast": "sideways"}, r'^cast: "sideways" is not both, down or up$'),
    ({"cast": "DOWN"}, r'^cast: "DOWN" is not both, down or up$'),
    ({"conductivity_unit": "furlongs"},
     r'^conductivity_unit: "furlongs" is not mS/cm, S/m or uS/cm$'),
    ({"temperature_scale": "kelvin"}, r'^temperature_scale: "kelvin" is not ipts68 or its90$'),
    ({"min_samples": 3}, r"^min_samples: needs a bin width \(bin=\): only bins count samples$"),
    ({"min_samples": 0, "bin": 1.0}, r"^min_samples: 0 is outside \[1, "),
    ({"min_samples": 2.5, "bin": 1.0}, r'^min_samples: "2.5" is not a whole number$'),
    ({"sensor": 3}, r"^sensor: 3 is outside \[1, 2\]$"),
    ({"reference_pressure": float("inf")}, r"^reference_pressure: inf is not a finite pressure$"),
    # Odd types: their str() is read as the command reads an option's text.
    ({"bin": object()}, r'^bin: "<object object at 0x[0-9a-f]+>" is not a number'),
    ({"bin": [1, 2]}, r"^bin: takes one value, not a list of 2$"),
    ({"latitude": []}, r"^latitude: takes one value, not a list of 0$"),
    ({"cast": {"down": 1}}, r'^cast: "down=1" is not both, down or up$'),
    ({"latitude": True}, r'^latitude: "True" is not a number'),
    ({"cast": 3}, r'^cast: "3" is not both, down or up$'),
    ({"conductivity_unit": b"S/m"}, r'^conductivity_unit: "b\'S/m\'" is not mS/cm, S/m or uS/cm$'),
    # A NUL is part of the text, not its end.
    ({"cast": "down\0x"}, r'^cast: "down\\x00x" is not both, down or up$'),
    ({"bin": "1\0junk"}, r'^bin: "1\\x00junk" is not a number'),
]


@pytest.mark.parametrize("keywords, message", BAD, ids=[str(k) for k, _ in BAD])
def test_bad_values_name_the_keyword_and_what_it_takes(keywords, message):
    with pytest.raises(ValueError, match=message):
        eos80.profile(csv_like(), **keywords)


def test_the_same_values_as_the_command_refuses(tool, tmp_path):
    # The messages are the command's, the option spelt as a keyword.
    import subprocess

    path = tmp_path / "cast.csv"
    path.write_text("pressure,temperature,conductivity\n0,24,54.1\n1,23.9,54\n")
    for keywords, message in BAD[:13]:
        (key, value), = [(k, v) for k, v in keywords.items()]
        r = subprocess.run([tool, "profile", str(path), "--" + key.replace("_", "-"), str(value)],
                           capture_output=True, text=True)
        assert r.returncode == 2, keywords
        with pytest.raises(ValueError) as raised:
            eos80.profile(csv_like(), **keywords)
        command = r.stderr.removeprefix("seawater: --").rstrip("\n")
        assert str(raised.value) == command.replace(key.replace("_", "-"), key, 1) \
            .replace("(--bin)", "(bin=)"), keywords


def test_none_is_not_given():
    plain = eos80.profile(csv_like())
    nones = eos80.profile(csv_like(), latitude=None, reference_pressure=None, bin=None, cast=None,
                          min_samples=None, sensor=None, conductivity_unit=None,
                          temperature_scale=None)
    assert same_bits(plain.salinity, nones.salinity)
    assert list(plain.data_vars) == list(nones.data_vars)


# (keyword, alias, canonical name, the dataset's conductivity unit)
ALIASES = [
    ("temperature_scale", "ITS-90", "its90", "mS/cm"),
    ("temperature_scale", "IPTS-68", "ipts68", "mS/cm"),
    ("conductivity_unit", "S m-1", "S/m", "S/m"),
    ("conductivity_unit", "mS cm-1", "mS/cm", "mS/cm"),
    ("conductivity_unit", "mmho/cm", "mS/cm", "mS/cm"),
    ("conductivity_unit", "uS cm-1", "uS/cm", "uS/cm"),
    ("conductivity_unit", "\u00b5S/cm", "uS/cm", "uS/cm"),
]


@pytest.mark.parametrize("keyword, alias, canonical, units", ALIASES)
def test_aliases_give_the_canonical_names_bits(keyword, alias, canonical, units):
    ds = csv_like(units)
    a = eos80.profile(ds, latitude=30, **{keyword: alias})
    b = eos80.profile(ds, latitude=30, **{keyword: canonical})
    for name in ("salinity", "density", "potential_temperature", "n2"):
        assert same_bits(a[name], b[name]), name


def test_the_units_the_keywords_name_are_the_ones_used():
    # Worked from the documented conversions: 1 S/m = 10 mS/cm, 1 uS/cm =
    # 0.001 mS/cm, T68 = 1.00024 T90; the default is mS/cm and IPTS-68.
    ds = csv_like()
    C, T, P = ds.conductivity.values, ds.temperature.values, ds.pressure.values
    expected = eos80.salinity(C, T, P)
    assert same_bits(eos80.profile(ds).salinity, expected)
    assert same_bits(eos80.profile(csv_like("S/m"), conductivity_unit="S m-1").salinity,
                     eos80.salinity(csv_like("S/m").conductivity.values * 10.0, T, P))
    assert same_bits(eos80.profile(csv_like("uS/cm"), conductivity_unit="uS/cm").salinity,
                     eos80.salinity(csv_like("uS/cm").conductivity.values / 1000.0, T, P))
    its90 = eos80.profile(ds, temperature_scale="ITS-90").salinity
    assert same_bits(its90, eos80.salinity(C, T * 1.00024, P))
    assert 0.001 < np.max(np.abs(its90.values - expected)) < 0.01


def test_the_files_columns_keep_their_names_and_the_renames_are_said(tmp_path):
    # A .cnv file with its own nbin and bin_pressure columns, binned: they
    # are the file's (their means), the count and the centre are renamed,
    # and each rename is a warning.
    cnv = tmp_path / "binned.cnv"
    cnv.write_text("* Sea-Bird SBE 9 Data File:\n"
                   "# nquan = 5\n"
                   "# name 0 = prDM: Pressure, Digiquartz [db]\n"
                   "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
                   "# name 2 = c0S/m: Conductivity [S/m]\n"
                   "# name 3 = nbin: number of scans per bin\n"
                   "# name 4 = bin_pressure: a column of the file's own\n"
                   "*END*\n"
                   "      0.600    20.0000   5.000000         24      7.000\n"
                   "      0.800    19.9000   4.990000         26      9.000\n"
                   "      1.600    19.0000   4.900000         30     11.000\n")
    with pytest.warns(UserWarning) as said:
        out = eos80.profile(eos80.read_cnv(cnv), bin=1.0, cast="all")
    messages = [str(w.message) for w in said]
    assert "the input has a column nbin; the bin count is nbin_2" in messages
    assert "the input has a column bin_pressure; the bin centre is bin_pressure_2" in messages
    assert list(out["nbin"].values) == [25.0, 30.0]  # the file's, averaged
    assert list(out["nbin_2"].values) == [2, 1]  # the count
    assert list(out["bin_pressure"].values) == [8.0, 11.0]
    assert list(out["bin_pressure_2"].values) == [1.0, 2.0]
    assert list(out.dims) == ["bin_pressure_2"]
    for name in ("t090C", "nbin", "nbin_2", "bin_pressure", "salinity", "geopotential_anomaly"):
        assert out[name].dims == ("bin_pressure_2",), name
    # A CSV-like dataset with its own bin_pressure: the same rule.
    ds = csv_like().assign(bin_pressure=("pressure", np.arange(7.0)))
    with pytest.warns(UserWarning, match="the input has a column bin_pressure; the bin centre "
                                         "is bin_pressure_2"):
        binned = eos80.profile(ds, bin=1.0, cast="all")
    assert "bin_pressure_2" in binned.coords and "bin_pressure" in binned.data_vars
    assert binned["bin_pressure"].dims == ("bin_pressure_2",)
    # (0 dbar is above the first bin, 0.5 < P <= 1.5.)
    assert list(binned["bin_pressure"].values) == [1.5, 3.0, 4.5, 6.0]
    # Without bins nothing is renamed, and no rename said (what the
    # Dataset lacks, a latitude, a position, is said as the command says it).
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        unbinned = eos80.profile(ds)
    assert "bin_pressure" in unbinned.data_vars
    assert not [w for w in said if "the input has a column" in str(w.message)]
    assert [str(w.message).split(":")[0] for w in said] == ["no latitude column and no latitude=",
                                                            "no latitude, longitude or time"]


def test_the_command_renames_the_same_way(tool, tmp_path):
    import subprocess

    path = tmp_path / "cast.csv"
    path.write_text("pressure,temperature,salinity,nbin,bin_pressure\n"
                    "0.6,10,35,7,100\n0.7,10,35,9,200\n1.6,9,35,4,300\n")
    r = subprocess.run([tool, "profile", str(path), "--bin", "1", "--cast", "all",
                        "--latitude", "0"], capture_output=True, text=True, check=True)
    header = r.stdout.splitlines()[0].split(",")
    assert header[:6] == ["bin_pressure_2", "pressure", "temperature", "salinity", "nbin",
                          "bin_pressure"]
    assert header[-1] == "nbin_2"
    rows = [line.split(",") for line in r.stdout.splitlines()[1:]]
    assert [row[4] for row in rows] == ["8", "4"] and [row[-1] for row in rows] == ["2", "1"]
    assert r.stderr.splitlines()[-2:] == [
        f"seawater: {path}: the input has a column bin_pressure; the bin centre is "
        "bin_pressure_2",
        f"seawater: {path}: the input has a column nbin; the bin count is nbin_2"]
