"""The run's clock in Python: SOURCE_DATE_EPOCH is the instant of the
vendor's module dates, in the local time zone as it stands at each call (a
TZ changed between calls counts), and a value that is not a plain number of
seconds is refused as the command refuses it."""
import pytest

import eos80

pytest.importorskip("xarray")

CAST = ("* Sea-Bird SBE 9 Data File:\n# nquan = 2\n# nvalues = 2\n# units = specified\n"
        "# name 0 = prDM: Pressure, Digiquartz [db]\n"
        "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
        "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n"
        "      1.000    20.0000\n      2.000    19.0000\n")


def filter_date(ds):
    out = eos80.low_pass(ds, {"t090C": 0.5})
    line, = [p for p in out.attrs["processing"] if p.startswith("# filter_date = ")]
    return line[len("# filter_date = "):line.index(",")]


def test_the_zone_is_read_again_at_each_call(tmp_path, monkeypatch):
    path = tmp_path / "in.cnv"
    path.write_text(CAST)
    ds = eos80.read_cnv(path)
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "0")
    monkeypatch.setenv("TZ", "UTC0")
    assert filter_date(ds) == "Jan 01 1970 00:00:00"
    monkeypatch.setenv("TZ", "JST-9")  # nine hours east of UTC
    assert filter_date(ds) == "Jan 01 1970 09:00:00"


@pytest.mark.parametrize("bad", ["garbage", "99999999999999999", "-5", "1.5", ""])
def test_a_source_date_epoch_that_is_not_seconds_is_refused(tmp_path, monkeypatch, bad):
    path = tmp_path / "in.cnv"
    path.write_text(CAST)
    ds = eos80.read_cnv(path)
    monkeypatch.setenv("SOURCE_DATE_EPOCH", bad)
    with pytest.raises(ValueError, match=r'^SOURCE_DATE_EPOCH: "' + bad.replace(".", r"\.") +
                       r'" is not a number of seconds since 1970-01-01 00:00:00 UTC'):
        eos80.low_pass(ds, {"t090C": 0.5})
