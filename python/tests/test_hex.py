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
