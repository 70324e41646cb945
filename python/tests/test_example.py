import subprocess
import sys

import pytest

from conftest import ROOT


def test_ts_diagram_writes_a_picture(tmp_path):
    image = pytest.importorskip("matplotlib.image")
    out = tmp_path / "ts.png"
    subprocess.run([sys.executable, str(ROOT / "examples" / "ts_diagram.py"),
                    str(ROOT / "examples" / "cast.csv"), str(out)], check=True)
    assert out.stat().st_size > 20_000
    pixels = image.imread(out)
    assert pixels.shape[0] >= 500 and pixels.shape[1] >= 600
    assert pixels[..., :3].std() > 0.05  # not a blank canvas


def test_the_pictures_of_the_docs_are_drawn(tmp_path):
    image = pytest.importorskip("matplotlib.image")
    pytest.importorskip("xarray")
    pytest.importorskip("PIL")
    subprocess.run([sys.executable, str(ROOT / "examples" / "make_pictures.py"), str(tmp_path)],
                   check=True, capture_output=True)
    names = ["profile.png", "section.png", "steps.png", "summary.png", "ts.png"]
    assert sorted(p.name for p in tmp_path.iterdir()) == names
    for name in names:
        pixels = image.imread(tmp_path / name)
        assert pixels.shape[0] >= 200 and pixels.shape[1] >= 400, name
        assert pixels[..., :3].std() > 0.05, name  # not a blank canvas
        # Each is referred to in docs/plots.md, whose images they are.
        assert f"(images/{name})" in (ROOT / "docs" / "plots.md").read_text()


def test_the_bundled_cast_is_statically_stable(tool):
    # N^2 >= 0 at every sample of the README's first command, and
    # sigma-theta never falls with depth in the upper 1000 dbar (deeper, the
    # conductivity's rounding to 1e-4 moves it by some 1e-5, more than it
    # changes from one sample to the next, and the surface is no longer the
    # reference that says which water is stable).
    import io

    import numpy as np

    out = subprocess.run([tool, "profile", str(ROOT / "examples" / "cast.csv"), "--latitude", "30"],
                         check=True, capture_output=True, text=True).stdout
    table = np.genfromtxt(io.StringIO(out), delimiter=",", names=True)
    n2 = table["n2"][1:-1]  # nan at the ends, where a neighbour is missing
    assert len(n2) == 499 and np.all(np.isfinite(n2))
    assert np.all(n2 >= 0.0), table["pressure"][1:-1][n2 < 0.0]
    upper = table["pressure"] <= 1000.0
    assert np.all(np.diff(table["sigma_theta"][upper]) >= 0.0)
    # The thermocline is where the water is most stable, the mixed layer
    # above it only by the adiabatic compression of a uniform column.
    assert 45.0 <= table["pressure"][1:-1][np.argmax(n2)] <= 80.0
    assert np.all(n2[:3] < 1e-6)


def test_the_water_of_the_scan_cast_is_statically_stable():
    # examples/scans.cnv is the same water, sampled at every scan before the
    # sensors' noise is added: stable at every decibar.
    import numpy as np

    import eos80

    sys.path.insert(0, str(ROOT / "examples"))
    try:
        from make_cast import salinity, temperature
    finally:
        sys.path.pop(0)
    p = np.arange(0.0, 5001.0, 1.0)
    S = np.array([salinity(x) for x in p])
    T = np.array([temperature(x) for x in p])
    n2 = eos80.buoyancyFrequency(S, T, p, 30.0)[1:-1]
    assert np.all(n2 >= 0.0), p[1:-1][n2 < 0.0]
    # A uniform mixed layer, then salinity and temperature falling below it.
    assert np.all(S[:51] == S[0]) and np.all(T[:51] == T[0])
    assert S[60] < S[50] and T[60] < T[50]
