#!/usr/bin/env python3
"""Writes the SBE 911plus seeds of the fuzzers (fuzz/corpus/hex/sbe911_*,
fuzz/corpus/calibration/sbe911.xmlcon): configurations and scans of our own,
built from the layout of the 911plus's scans. Run from the root:
python3 fuzz/make_911_seeds.py"""
from pathlib import Path

here = Path(__file__).resolve().parent


def sensor(i, body):
    return '<Sensor index="%d">%s</Sensor>\n' % (i, body)


def config(volt_words_suppressed=0, average=1):
    sensors = [
        "<TemperatureSensor><UseG_J>1</UseG_J><G>4.4e-3</G><H>6.5e-4</H><I>2.2e-5</I>"
        "<J>1.8e-6</J><F0>1000</F0><Slope>1</Slope><Offset>0</Offset></TemperatureSensor>",
        '<ConductivitySensor><UseG_J>1</UseG_J><Coefficients equation="1"><G>-10.5</G>'
        "<H>1.5</H><I>5.7e-4</I><J>4.4e-5</J><CPcor>-9.57e-8</CPcor><CTcor>3.25e-6</CTcor>"
        "</Coefficients><Slope>1</Slope><Offset>0</Offset></ConductivitySensor>",
        '<PressureSensor SensorID="45"><C1>-43000</C1><C2>-0.023</C2><C3>0.012</C3>'
        "<D1>0.037</D1><D2>0</D2><T1>30.4</T1><T2>-3.4e-4</T2><T3>4.4e-6</T3><T4>2.1e-9</T4>"
        "<T5>0</T5><Slope>0.99998</Slope><Offset>-1.2</Offset><AD590M>0.0129</AD590M>"
        "<AD590B>-8.6</AD590B></PressureSensor>",
        "<TemperatureSensor><G>4.41e-3</G><H>6.45e-4</H><I>2.24e-5</I><J>1.9e-6</J>"
        "<F0>1000</F0></TemperatureSensor>",
        '<ConductivitySensor><Coefficients equation="1"><G>-9.2</G><H>1.23</H><I>-2.6e-3</I>'
        "<J>2.4e-4</J><CPcor>-9.57e-8</CPcor><CTcor>3.25e-6</CTcor></Coefficients>"
        "</ConductivitySensor>",
        '<OxygenSensor SensorID="38"><Soc>0.4</Soc></OxygenSensor>',
        "<AltimeterSensor><ScaleFactor>15</ScaleFactor><Offset>0.5</Offset></AltimeterSensor>",
        "<TransChelseaSeatechWetlabCStarSensor><M>21.4</M><B>-0.08</B>"
        "<PathLength>0.25</PathLength></TransChelseaSeatechWetlabCStarSensor>",
        "<PAR_BiosphericalLicorChelseaSensor><M>1.1</M><B>0.05</B>"
        "<CalibrationConstant>8333333333</CalibrationConstant><Multiplier>2</Multiplier>"
        "<Offset>-0.0014</Offset></PAR_BiosphericalLicorChelseaSensor>",
        "<FluoroWetlabCDOM_Sensor><ScaleFactor>25</ScaleFactor><Vblank>0.072</Vblank>"
        "</FluoroWetlabCDOM_Sensor>",
        "<NotInUse><Free>1</Free></NotInUse>",
        "<AltimeterSensor><ScaleFactor>10</ScaleFactor><Offset>0</Offset></AltimeterSensor>",
        "<NotInUse><Free>1</Free></NotInUse>",
        "<NotInUse><Free>0</Free></NotInUse>",
        "<SPAR_Sensor><ConversionFactor>0</ConversionFactor></SPAR_Sensor>",
    ]
    settings = [("FrequencyChannelsSuppressed", 0),
                ("VoltageWordsSuppressed", volt_words_suppressed),
                ("DeckUnitVersion", 0), ("ScansToAverage", average),
                ("SurfaceParVoltageAdded", 1), ("ScanTimeAdded", 0),
                ("NmeaPositionDataAdded", 1), ("NmeaDepthDataAdded", 0), ("NmeaTimeAdded", 0)]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<SBE_InstrumentConfiguration>\n'
            '<Instrument Type="8">\n<Name>SBE 911plus/917plus CTD</Name>\n'
            + "".join("<%s>%d</%s>\n" % (k, v, k) for k, v in settings)
            + '<SensorArray Size="15">\n'
            + "".join(sensor(i, s) for i, s in enumerate(sensors))
            + "</SensorArray>\n</Instrument>\n</SBE_InstrumentConfiguration>\n")


def header(bytes_per_scan):
    return ("* Sea-Bird SBE 9 Data File:\n* FileName = C:\\test\\cast.hex\n"
            "* Number of Bytes Per Scan = %d\n* NMEA Latitude = 28 48.00 N\n"
            "* NMEA UTC (Time) = Jan 05 2021  09:30:00\n*END*\n" % bytes_per_scan)


def scan(i, volts=8, f0=None, status=3, modulo=None):
    f = [0x180000 + 97 * i, 0x120000 + 31 * i, 0x810000 + 211 * i, 0x170000, 0x1C0000]
    if f0 is not None:
        f[0] = f0
    v = [(0x800 + 37 * i + 101 * k) & 0xFFF for k in range(volts)]
    return ("".join("%06X" % x for x in f) + "".join("%03X" % x for x in v)
            + "000800" + "15F90044AA2040" + "%03X%X%02X\n"
            % (0xB40 + (i % 7), status, (i if modulo is None else modulo) & 0xFF))


# A cast with a dropout, a frequency of 0, the pump off and a modulo jump.
lines = [scan(i) for i in range(24)]
lines[5] = scan(5, f0=1)
lines[6] = scan(6, f0=0)
lines[9] = scan(9, status=2)
lines[15:] = [scan(i + 3) for i in range(15, 24)]
(here / "corpus" / "hex" / "sbe911_cast").write_text(header(40) + "".join(lines))
# Its own configuration first: a voltage word suppressed, scans averaged.
(here / "corpus" / "hex" / "sbe911_own_config").write_text(
    config(volt_words_suppressed=1, average=2) + "\f" + header(37)
    + "".join(scan(i, volts=6) for i in range(12)))
(here / "corpus" / "calibration" / "sbe911.xmlcon").write_text(config())
