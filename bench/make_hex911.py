#!/usr/bin/env python3
"""Writes a synthetic SBE 911plus raw .hex upload of N scans (default one
million) to standard output, and its .xmlcon to the path given second, for
timing `seawater convert`: a header and a configuration of our own (two
temperature and conductivity pairs, Digiquartz pressure, six sensors on the
voltage channels, surface PAR, NMEA position: 40-byte scans as on a
research cruise) and scans whose frequencies run down a cast to about 2000
dbar and back, with noise.
Usage: make_hex911.py [N] [cast.xmlcon] > cast.hex"""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
xmlcon = sys.argv[2] if len(sys.argv) > 2 else "bench911.xmlcon"
rng = random.Random(911)


def sensor(index, sid, body):
    return ('      <Sensor index="%d" SensorID="%s" >\n%s      </Sensor>\n'
            % (index, sid, body))


def element(name, sid, values):
    inner = "".join("          <%s>%s</%s>\n" % (k, v, k) for k, v in values)
    return '        <%s SensorID="%s" >\n%s        </%s>\n' % (name, sid, inner, name)


def temperature(g):
    return element("TemperatureSensor", "55",
                   [("UseG_J", "1"), ("G", g[0]), ("H", g[1]), ("I", g[2]), ("J", g[3]),
                    ("F0", "1000.000"), ("Slope", "1.00000000"), ("Offset", "0.0000")])


def conductivity(g):
    inner = ('          <UseG_J>1</UseG_J>\n          <ConductivityType>0</ConductivityType>\n'
             '          <Coefficients equation="1" >\n'
             + "".join("            <%s>%s</%s>\n" % (k, v, k) for k, v in
                       [("G", g[0]), ("H", g[1]), ("I", g[2]), ("J", g[3]),
                        ("CPcor", "-9.57000000e-008"), ("CTcor", "3.2500e-006")])
             + '          </Coefficients>\n          <Slope>1.00000000</Slope>\n'
             '          <Offset>0.00000</Offset>\n')
    return '        <ConductivitySensor SensorID="3" >\n%s        </ConductivitySensor>\n' % inner


sensors = [
    temperature(["4.4e-003", "6.5e-004", "2.2e-005", "1.8e-006"]),
    conductivity(["-1.05e+001", "1.49e+000", "5.7e-004", "4.4e-005"]),
    element("PressureSensor", "45",
            [("C1", "-4.3e+004"), ("C2", "-2.3e-002"), ("C3", "1.2e-002"), ("D1", "3.7e-002"),
             ("D2", "0.0"), ("T1", "3.04e+001"), ("T2", "-3.4e-004"), ("T3", "4.4e-006"),
             ("T4", "2.1e-009"), ("T5", "0.0"), ("Slope", "1.0"), ("Offset", "0.0"),
             ("AD590M", "1.29e-002"), ("AD590B", "-8.6e+000")]),
    temperature(["4.41e-003", "6.45e-004", "2.24e-005", "1.9e-006"]),
    conductivity(["-9.2e+000", "1.23e+000", "-2.6e-003", "2.4e-004"]),
    element("OxygenSensor", "38", [("Soc", "0.43")]),
    element("OxygenSensor", "38", [("Soc", "0.40")]),
    element("AltimeterSensor", "0", [("ScaleFactor", "15.000"), ("Offset", "0.000")]),
    element("TransChelseaSeatechWetlabCStarSensor", "59",
            [("M", "21.4"), ("B", "-0.08"), ("PathLength", "0.250")]),
    element("PAR_BiosphericalLicorChelseaSensor", "42",
            [("M", "1.0"), ("B", "0.0"), ("CalibrationConstant", "8333333333.0"),
             ("Multiplier", "1.0"), ("Offset", "-0.0014")]),
    element("FluoroWetlabCDOM_Sensor", "19", [("ScaleFactor", "25.000"), ("Vblank", "0.072")]),
    element("NotInUse", "27", [("OutputType", "2"), ("Free", "1")]),
    element("NotInUse", "27", [("OutputType", "2"), ("Free", "1")]),
    element("NotInUse", "27", [("OutputType", "0"), ("Free", "0")]),
    element("SPAR_Sensor", "51", [("ConversionFactor", "0.0"), ("RatioMultiplier", "0.0")]),
]
with open(xmlcon, "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<SBE_InstrumentConfiguration SB_ConfigCTD_FileVersion="7.21.0.8" >\n'
            '  <Instrument Type="8" >\n    <Name>SBE 911plus/917plus CTD</Name>\n'
            '    <FrequencyChannelsSuppressed>0</FrequencyChannelsSuppressed>\n'
            '    <VoltageWordsSuppressed>0</VoltageWordsSuppressed>\n'
            '    <DeckUnitVersion>0</DeckUnitVersion>\n    <ScansToAverage>1</ScansToAverage>\n'
            '    <SurfaceParVoltageAdded>1</SurfaceParVoltageAdded>\n'
            '    <ScanTimeAdded>0</ScanTimeAdded>\n'
            '    <NmeaPositionDataAdded>1</NmeaPositionDataAdded>\n'
            '    <NmeaDepthDataAdded>0</NmeaDepthDataAdded>\n'
            '    <NmeaTimeAdded>0</NmeaTimeAdded>\n'
            '    <NmeaDeviceConnectedToPC>0</NmeaDeviceConnectedToPC>\n'
            '    <SensorArray Size="15" >\n')
    for i, s in enumerate(sensors):
        f.write(sensor(i, "0", s))
    f.write("    </SensorArray>\n  </Instrument>\n</SBE_InstrumentConfiguration>\n")

out = sys.stdout
out.write("""* Sea-Bird SBE 9 Data File:
* FileName = bench.hex
* Software Version Seasave V 7.21g
* Number of Bytes Per Scan = 40
* Number of Voltage Words = 5
* Number of Scans Averaged by the Deck Unit = 1
* System UpLoad Time = Jan 05 2021 10:00:00
* NMEA Latitude = 28 50.98 N
* NMEA Longitude = 090 30.00 W
* NMEA UTC (Time) = Jan 05 2021  09:30:00
* Store Lat/Lon Data = Append to Every Scan
* SBE 11plus V 5.2
* number of scans to average = 1
* surface PAR voltage added to scan
* Latitude/Longitude added to scan
*END*
""")
lines = []
for i in range(n):
    depth = 1.0 - abs(2.0 * i / max(n - 1, 1) - 1.0)  # 0 at the ends, 1 at the bottom
    f0 = int((6000 - 2500 * depth) * 256) + rng.randint(-40, 40)
    f1 = int((5500 - 1500 * depth) * 256) + rng.randint(-40, 40)
    f2 = int((33200 + 800 * depth) * 256) + rng.randint(-20, 20)
    f3 = f0 + rng.randint(-80, 80)
    f4 = int((7200 - 1700 * depth) * 256) + rng.randint(-40, 40)
    volts = "".join("%03X" % rng.randint(0, 4095) for _ in range(8))
    ntc = 2880 + rng.randint(-6, 6)
    lines.append("%06X%06X%06X%06X%06X%s0003D71602B3450BC840%03X%X%02X\n"
                 % (f0, f1, f2, f3, f4, volts, ntc, 3, i & 0xFF))
    if len(lines) == 10000:
        out.write("".join(lines))
        lines.clear()
out.write("".join(lines))
