#!/usr/bin/env python3
"""Writes a synthetic SBE 19plus V2 raw .hex upload of N scans (default one
million) to standard output, for timing `seawater convert`: a header of our
own (profile mode, strain-gauge pressure, four external volts, coefficients
to 7 digits) and scans whose counts run down a cast to about 1000 dbar and
back, with noise."""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
rng = random.Random(19)
out = sys.stdout
out.write("""* Sea-Bird SBE19plus Data File:
* FileName = bench.hex
* Software Version 1.59
* System UpLoad Time = Jan 05 2021 10:00:00
* ds
* SBE 19plus V 2.5.2  SERIAL NO. 1234    05 Jan 2021 09:00:00
* number of scans to average = 1
* mode = profile, minimum cond freq = 3000, pump delay = 60 sec
* pressure sensor = strain gauge, range = 1450.0
* SBE 38 = no, WETLABS = no, OPTODE = no, SBE63 = no, Gas Tension Device = no
* Ext Volt 0 = yes, Ext Volt 1 = yes
* Ext Volt 2 = yes, Ext Volt 3 = no
* Ext Volt 4 = yes, Ext Volt 5 = no
* output format = raw HEX
*     TA0 = 1.280000e-03
*     TA1 = 2.580000e-04
*     TA2 = -1.400000e-08
*     TA3 = 1.390000e-07
*     TOFFSET = 0.000000e+00
*     G = -1.020000e+00
*     H = 1.490000e-01
*     I = -5.600000e-04
*     J = 6.500000e-05
*     CPCOR = -9.570000e-08
*     CTCOR = 3.250000e-06
*     CSLOPE = 1.000000e+00
*     PA0 = 6.500000e-02
*     PA1 = 1.544000e-03
*     PA2 = 6.100000e-12
*     PTCA0 = 5.241000e+05
*     PTCA1 = 5.470000e+00
*     PTCA2 = -1.530000e-01
*     PTCB0 = 2.590000e+01
*     PTCB1 = 7.750000e-04
*     PTCB2 = 0.000000e+00
*     PTEMPA0 = -6.290000e+01
*     PTEMPA1 = 5.416000e+01
*     PTEMPA2 = -2.960000e-01
*     POFFSET = 0.000000e+00
* cast   1 05 Jan 2021 09:30:00 samples 1 to %d, avg = 1, stop = mag switch
*END*
""" % n)
lines = []
for i in range(n):
    depth = 1.0 - abs(2.0 * i / max(n - 1, 1) - 1.0)  # 0 at the ends, 1 at the bottom
    nt = int(322000 + 250000 * depth + rng.randint(-50, 50))
    nc = int(1590000 - 500000 * depth + rng.randint(-200, 200))
    np_ = int(533500 + 1200000 * depth + rng.randint(-20, 20))
    ntc = 20600 + rng.randint(-30, 30)
    volts = "".join("%04X" % rng.randint(0, 65535) for _ in range(4))
    lines.append("%06X%06X%06X%04X%s\n" % (nt, nc, np_, ntc, volts))
    if len(lines) == 10000:
        out.write("".join(lines))
        lines.clear()
out.write("".join(lines))
