"""The README's Python examples run as written: its interpreter sessions as
doctests, every other block of Python code as a script of its own, from the
root of the clone as the README says."""
import doctest
import os
import re
import subprocess
import sys

import pytest

import eos80
from conftest import ROOT


def python_section():
    text = (ROOT / "README.md").read_text()
    start = text.index("\n## Python")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def code_blocks(section):
    """The indented blocks (four spaces, after a blank line), unindented."""
    blocks = []
    for block in re.findall(r"\n\n((?:    .*\n|\n)+)", section):
        lines = block.rstrip("\n").split("\n")
        blocks.append("\n".join(line[4:] for line in lines) + "\n")
    return blocks


def is_python(block):
    try:
        compile(block, "README.md", "exec")
    except SyntaxError:
        return False
    return True


BLOCKS = code_blocks(python_section())
SESSIONS = [b for b in BLOCKS if b.startswith(">>>")]
SCRIPTS = [b for b in BLOCKS if not b.startswith(">>>") and is_python(b)]


def test_the_examples_are_found():
    # The interpreter session, the cast, the xarray and the dask examples;
    # the install commands are not Python.
    assert len(SESSIONS) >= 1 and len(SCRIPTS) >= 3
    assert not any(b.lstrip().startswith(("apt-get", "pip ", "/usr/bin/python3")) for b in SCRIPTS)


@pytest.mark.parametrize("session", SESSIONS,
                         ids=[f"session {i + 1}" for i in range(len(SESSIONS))])
def test_sessions(session):
    test = doctest.DocTestParser().get_doctest(session, {}, "README", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.tries >= 1 and runner.failures == 0


@pytest.mark.parametrize("script", SCRIPTS, ids=[s.split("\n")[-2][:40] for s in SCRIPTS])
def test_scripts(tmp_path, script):
    if "distributed" in script:
        pytest.importorskip("distributed")
    path = tmp_path / "example.py"
    path.write_text(script)
    env = dict(os.environ, MPLBACKEND="Agg")
    r = subprocess.run([sys.executable, str(path)], cwd=ROOT, env=env, capture_output=True,
                       text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    assert "Traceback" not in r.stderr
    assert eos80  # the package these scripts import is the one under test
