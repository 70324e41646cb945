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
