#!/usr/bin/env python3
"""The SBE 911plus equations of PROCESSING.md worked in 40-digit decimal
arithmetic on the scans of tests/hex911_test.cpp's own configuration: the
expected values of its by-hand tests, computed apart from the code under
test. Run: python3 tests/worked/sbe911plus.py"""
from decimal import Decimal as D, getcontext

getcontext().prec = 40
LN10 = D(10).ln()


def ten_to(x):
    return (x * LN10).exp()


# The fixture's coefficients (kXmlcon911 in tests/hex911_test.cpp).
T0 = dict(G=D("4.4e-3"), H=D("6.5e-4"), I=D("2.2e-5"), J=D("1.8e-6"), F0=D(1000),
          slope=D(1), offset=D(0))
T1 = dict(G=D("4.41e-3"), H=D("6.45e-4"), I=D("2.24e-5"), J=D("1.9e-6"), F0=D(1000),
          slope=D("1.0002"), offset=D("-0.001"))
C0 = dict(G=D("-10.5"), H=D("1.5"), I=D("5.7e-4"), J=D("4.4e-5"), CT=D("3.25e-6"),
          CP=D("-9.57e-8"), slope=D(1), offset=D(0))
C1 = dict(G=D("-9.2"), H=D("1.23"), I=D("-2.6e-3"), J=D("2.4e-4"), CT=D("3.25e-6"),
          CP=D("-9.57e-8"), slope=D("0.9998"), offset=D("0.0005"))
P = dict(C1=D(-43000), C2=D("-0.023"), C3=D("0.012"), D1=D("0.037"), D2=D(0), T1=D("30.4"),
         T2=D("-3.4e-4"), T3=D("4.4e-6"), T4=D("2.1e-9"), T5=D(0), slope=D("0.99998"),
         offset=D("-1.2"), M=D("0.0129"), B=D("-8.6"))


def temperature(F, k):
    if F == 0:
        return D(99), D(99) / D("1.00024")
    L = (k["F0"] / F).ln()
    t = (1 / (k["G"] + k["H"] * L + k["I"] * L ** 2 + k["J"] * L ** 3) - D("273.15")) \
        * k["slope"] + k["offset"]
    if D("1.00024") * t < -99:
        t = D(-99) / D("1.00024")
    return t, t


def pressure(F, ntc_mean):
    U = P["M"] * ntc_mean + P["B"]
    tau = D(10) ** 6 / F
    C = P["C1"] + P["C2"] * U + P["C3"] * U ** 2
    Dq = P["D1"] + P["D2"] * U
    T0q = P["T1"] + P["T2"] * U + P["T3"] * U ** 2 + P["T4"] * U ** 3 + P["T5"] * U ** 4
    x = 1 - T0q ** 2 / tau ** 2
    psia = C * x * (1 - Dq * x)
    return P["slope"] * (psia - D("14.7")) * D("0.6894759") + P["offset"]


def conductivity(F, t, p, k):
    f = F / 1000
    c = (k["G"] + k["H"] * f ** 2 + k["I"] * f ** 3 + k["J"] * f ** 4) / \
        (10 * (1 + k["CT"] * t + k["CP"] * p))
    return c * k["slope"] + k["offset"]


def volts(n):
    return 5 * (1 - D(n) / 4095)


def show(name, v):
    print(f"{name:>12} = {v:.16g}")


print("-- scan 1 of kScan911: F 180000 120000 810000 170000 1C0000, "
      "volts 800 400 200 100 C00 FFF 001 000, Ntc B40")
F = [D(w) / 256 for w in (0x180000, 0x120000, 0x810000, 0x170000, 0x1C0000)]
t0, t0c = temperature(F[0], T0)
t1, t1c = temperature(F[3], T1)
p = pressure(F[2], D(0xB40))
show("t090C", t0)
show("t190C", t1)
show("prDM", p)
show("c0S/m", conductivity(F[1], t0c, p, C0))
show("c1S/m", conductivity(F[4], t1c, p, C1))
V = [volts(n) for n in (0x800, 0x400, 0x200, 0x100, 0xC00, 0xFFF, 0x001, 0x000)]
for k, v in enumerate(V):
    show(f"v{k}", v)
show("altM", 300 * V[1] / D(15) + D("0.5"))
show("bat", -((D("21.4") * V[2] + D("-0.08")) / 100).ln() / D("0.25"))
show("par", D(2) * D(10) ** 9 * ten_to((V[3] - D("0.05")) / D("1.1")) / D(8333333333)
     + D("-0.0014"))
show("wetCDOM", D(25) * (V[4] - D("0.072")))
show("latitude", D(0x15F900) / 50000)
show("longitude", -D(0x44AA20) / 50000)

print("-- the compensation's 30-second mean: the first scan's Ntc B40 (2880) fills "
      "the window; scan 2 has Ntc C30 (3120)")
mean = (719 * D(2880) + D(3120)) / 720
show("mean", mean)
show("prDM 2", pressure(F[2], mean))
print("-- ScansToAverage 2: a window of 360")
show("prDM 2", pressure(F[2], (359 * D(2880) + D(3120)) / 360))

print("-- dropouts: F0 word 000001 (1/256 Hz) and 000000")
t, tc = temperature(D(1) / 256, T0)
show("t090C", t)
show("c0S/m", conductivity(F[1], tc, p, C0))
t, tc = temperature(D(0), T0)
show("t090C", t)
show("c0S/m", conductivity(F[1], tc, p, C0))
