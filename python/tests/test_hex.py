"""eos80.read_hex: a raw Sea-Bird upload read into the Dataset that read_cnv
gives for the vendor's conversion of it, by the command's own reader."""
import warnings

import numpy as np
import pytest

import eos80
from conftest import ROOT

xr = pytest.importorskip("xarray")

VENDOR = ROOT.parent / "shared" / "casts" / "vendor"
HEX = VENDOR / "19plus_V2.hex"
CNV = VENDOR / "19plus_V2_CTD-processing_example.cnv"


def vendor(*paths):
    for p in paths:
        if not p.exists():
            pytest.skip(f"the vendor's file {p} is absent")


def test_read_hex_is_read_cnv_of_the_vendors_conversion():
    vendor(HEX, CNV)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ours = eos80.read_hex(HEX, xmlcon=CNV)
    theirs = eos80.read_cnv(CNV)
    assert list(ours.variables) == list(theirs.variables)
    for name in theirs.variables:
        np.testing.assert_array_equal(ours[name].values, theirs[name].values, err_msg=name)
        assert ours[name].attrs == theirs[name].attrs, name
    assert ours.attrs.pop("source") == "19plus_V2.hex"
    theirs.attrs.pop("source")
    # The .hex here names another upload than the one the vendor converted.
    assert ours.attrs.pop("instrument_file").endswith("19plus_V2_CTD-processing_example.hex")
    theirs.attrs.pop("instrument_file")
    # Data Conversion's lines: ours now, of these files.
    ours_history = ours.attrs.pop("history").splitlines()
    theirs_history = theirs.attrs.pop("history").splitlines()
    assert [line.split(" = ")[0] for line in ours_history] == \
        ["datcnv_date", "datcnv_in", "datcnv_skipover"]
    assert ours_history[0].endswith(f", seawater {eos80.__version__} [datcnv_vars = 7]")
    assert ours_history[1] == f"datcnv_in = {HEX} {CNV}"
    assert ours_history[2] == theirs_history[2]
    # The header lines write_cnv would keep: each file's own (its file name,
    # counts, spans and conversion lines differ).
    assert ours.attrs.pop("cnv_header")[0] == theirs.attrs.pop("cnv_header")[0]
    assert ours.attrs == theirs.attrs
    assert ours.attrs["start_time"] == "2016-12-10T06:16:51"


def test_read_hex_from_its_header_warns_and_gives_the_volts():
    vendor(HEX)
    with pytest.warns(UserWarning, match="7 significant digits"):
        ds = eos80.read_hex(str(HEX))
    assert list(ds.data_vars)[:6] == ["tv290C", "c0S/m", "v0", "v1", "v2", "v3"]
    assert ds["v0"].attrs["long_name"] == "Voltage 0"
    # Scan 1's volt 0: 1564 counts of 13107 a volt, as printed (4 decimals).
    assert ds["v0"].values[0] == 0.1193


def test_read_hex_errors_name_the_file_and_line(tmp_path):
    vendor(HEX)
    bad = tmp_path / "bad.hex"
    bad.write_text(HEX.read_text().replace("04ED0B0A4E4D082424509206253C280AAFB1BC",
                                           "04ED0B0A4E4D08242450920625", 1))
    with pytest.raises(ValueError, match=r"bad\.hex: line 73: a scan of 26 characters"):
        eos80.read_hex(bad)
    with pytest.raises(ValueError, match=r"nowhere\.xmlcon: cannot open"):
        eos80.read_hex(HEX, xmlcon=tmp_path / "nowhere.xmlcon")


HEX911 = VENDOR / "g01mcan06c.hex"
XMLCON911 = VENDOR / "g01.xmlcon"
CNV911 = VENDOR / "g01mcan06c.cnv.gz"


def test_read_hex_of_the_911plus_is_read_cnv_of_its_conversion(tmp_path, tool):
    """The 911plus: the Dataset of `seawater convert`'s .cnv, and for every
    variable the vendor's conversion also has, the vendor's values and
    attributes."""
    import gzip
    import subprocess

    vendor(HEX911, XMLCON911, CNV911)
    with pytest.warns(UserWarning) as caught:
        ours = eos80.read_hex(HEX911, xmlcon=XMLCON911)
    assert [str(w.message) for w in caught] == [
        "no equation for v0 (OxygenSensor, A/D voltage 0) and v1 (OxygenSensor, A/D voltage 1): "
        "written as their voltages",
        "the surface PAR word (SPAR_Sensor) is not converted: no column"]
    converted = tmp_path / "ours.cnv"
    subprocess.run([tool, "convert", str(HEX911), "--xmlcon", str(XMLCON911),
                    "--output", str(converted)], check=True, capture_output=True)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        written = eos80.read_cnv(converted)
    assert list(ours.variables) == list(written.variables)
    for name in written.variables:
        np.testing.assert_array_equal(ours[name].values, written[name].values, err_msg=name)
        assert ours[name].attrs == written[name].attrs, name
    # The header lines: the reader's before the run (no counts, spans or
    # dates yet), the file's after it; the .hex header's and the sensor
    # list agree.
    headers = [a.pop("cnv_header") for a in (ours.attrs, written.attrs)]
    assert headers[0][:26] == headers[1][:26]
    assert headers[0][0] == "* Sea-Bird SBE 9 Data File:"

    def sensors(h):
        return h[h.index('# <Sensors count="15" >'):h.index("# </Sensors>") + 1]

    assert sensors(headers[0]) == sensors(headers[1])
    assert len(sensors(headers[0])) == 252
    for a in (ours.attrs, written.attrs):
        a.pop("source")
        a.pop("history")
    assert ours.attrs == written.attrs

    theirs_path = tmp_path / "theirs.cnv"
    theirs_path.write_bytes(gzip.decompress(CNV911.read_bytes()))
    theirs = eos80.read_cnv(theirs_path)
    shared = [n for n in theirs.variables if n in ours.variables]
    assert len(shared) == 20
    assert sorted(set(ours.variables) - set(theirs.variables)) == ["c1S/m"]
    # The secondary sensor is a pair only where its conductivity is there:
    # in ours, whose t190C then says its scale.
    assert ours["t190C"].attrs.pop("temperature_scale") == "ITS-90"
    # Each column's place (cnv_column) is its own in each file (ours: that
    # of the file convert writes, checked above).
    for name in shared:
        np.testing.assert_array_equal(ours[name].values, theirs[name].values, err_msg=name)
        mine, vendors = dict(ours[name].attrs), dict(theirs[name].attrs)
        mine.pop("cnv_column")
        vendors.pop("cnv_column")
        assert mine == vendors, name
    assert ours.attrs["start_time"] == "2012-07-11T14:25:43"
    assert ours.attrs["interval"] == theirs.attrs["interval"] == "seconds: 0.0416667"
    # PAR prints as an exponent: 2.7658e+03 on the first scan.
    assert ours["par"].values[0] == 2765.8


def test_read_hex_of_the_911plus_needs_its_xmlcon():
    vendor(HEX911)
    with pytest.raises(ValueError, match=r"g01mcan06c\.hex: line 1: the SBE 911plus's \.hex "
                                         r"header has no coefficients: give its \.xmlcon"):
        eos80.read_hex(HEX911)


def test_write_cnv_will_not_write_over_the_upload_or_its_calibration(tmp_path):
    # Copies: a refusal that failed would write over them, never over the
    # vendor's files.
    import re
    import shutil

    vendor(HEX, CNV)
    upload, calibration = tmp_path / "cast.hex", tmp_path / "calibration.cnv"
    shutil.copyfile(HEX, upload)
    shutil.copyfile(CNV, calibration)
    ds = eos80.read_hex(upload, xmlcon=calibration)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        binned = eos80.bin_average(ds, 1)
    for out in (ds, eos80.loop_edit(ds, 0.25), binned):
        with pytest.raises(ValueError, match=f"^write_cnv: {re.escape(str(upload))} would "
                                             f"replace the input, {re.escape(str(upload))}$"):
            eos80.write_cnv(out, upload)
        with pytest.raises(ValueError, match=f"^write_cnv: {re.escape(str(calibration))} would "
                                             "replace the calibration, "
                                             f"xmlcon={re.escape(str(calibration))}$"):
            eos80.write_cnv(out, calibration)
    assert upload.read_bytes() == HEX.read_bytes()
    assert calibration.read_bytes() == CNV.read_bytes()
    eos80.write_cnv(ds, tmp_path / "cast.cnv")
    assert eos80.read_cnv(tmp_path / "cast.cnv").sizes == ds.sizes


PSA = VENDOR / "DatCnv.psa"


def test_read_hex_with_the_vendors_setup_is_read_cnv_of_its_conversion(tmp_path):
    """psa=: the vendor's 29 columns in its order, derived ones included,
    each the vendor's value and name line; derive=: those named, the same
    values."""
    import gzip

    vendor(HEX911, XMLCON911, CNV911, PSA)
    theirs_path = tmp_path / "theirs.cnv"
    theirs_path.write_bytes(gzip.decompress(CNV911.read_bytes()))
    theirs = eos80.read_cnv(theirs_path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        ours = eos80.read_hex(HEX911, xmlcon=XMLCON911, psa=PSA)
        named = eos80.read_hex(HEX911, xmlcon=XMLCON911, derive=["sbeox1Mm/Kg", "oxsolMm/Kg"])
    assert list(ours.variables) == list(theirs.variables)
    assert len(ours.variables) == 30
    rate = ours["prDM"].values
    # The descent rate where a pressure repeats: rounding noise in both.
    still = np.concatenate([[False], rate[1:] == rate[:-1]])
    for name in theirs.variables:
        a, b = ours[name].values, theirs[name].values
        if name == "dz/dtM":
            assert np.all(np.abs(a[still] - b[still]) < 1e-8)
            a, b = a[~still], b[~still]
        np.testing.assert_array_equal(a, b, err_msg=name)
        assert ours[name].attrs["cnv_name"] == theirs[name].attrs["cnv_name"], name
        assert ours[name].attrs["long_name"] == theirs[name].attrs["long_name"], name
    assert list(named.data_vars)[-3:] == ["sbeox1Mm/Kg", "oxsolMm/Kg", "flag"]
    for name in ("sbeox1Mm/Kg", "oxsolMm/Kg"):
        np.testing.assert_array_equal(named[name].values, theirs[name].values, err_msg=name)
    with pytest.raises(ValueError, match=r"\"foo\" is no column derived"):
        eos80.read_hex(HEX911, xmlcon=XMLCON911, derive=["foo"])
