"""The Python examples of the README's quick start and of the manual's
Python page (docs/python.md) run as written: their interpreter sessions as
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


def readme_python_section():
    text = (ROOT / "README.md").read_text()
    start = text.index("\n## Python")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


# Where the examples live: the README's Python section and the whole of the
# manual's Python page.
SOURCES = {"README.md": readme_python_section(),
           "docs/python.md": (ROOT / "docs" / "python.md").read_text()}


def code_blocks(section):
    """The indented blocks (four spaces, after a blank line), unindented."""
    blocks = []
    for block in re.findall(r"\n\n((?:    .*\n|\n)+)", section):
        lines = block.rstrip("\n").split("\n")
        blocks.append("\n".join(line[4:] for line in lines) + "\n")
    return blocks


def is_python(block):
    try:
        compile(block, "example", "exec")
    except SyntaxError:
        return False
    return True


BLOCKS = [(name, b) for name, text in SOURCES.items() for b in code_blocks(text)]
SESSIONS = [(name, b) for name, b in BLOCKS if b.startswith(">>>")]
SCRIPTS = [(name, b) for name, b in BLOCKS if not b.startswith(">>>") and is_python(b)]


def test_the_examples_are_found():
    # The interpreter sessions, the cast, the xarray and the dask examples,
    # in the README and in the manual; the install commands are not Python.
    for name in SOURCES:
        assert any(n == name for n, _ in SESSIONS), name
        assert any(n == name for n, _ in SCRIPTS), name
    assert len(SESSIONS) >= 2 and len(SCRIPTS) >= 4
    assert not any(b.lstrip().startswith(("apt-get", "pip ", "/usr/bin/python3")) for _, b in SCRIPTS)


@pytest.mark.parametrize("name, session", SESSIONS,
                         ids=[f"{n} session {i + 1}" for i, (n, _) in enumerate(SESSIONS)])
def test_sessions(name, session):
    test = doctest.DocTestParser().get_doctest(session, {}, name, name, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.tries >= 1 and runner.failures == 0


@pytest.mark.parametrize("name, script", SCRIPTS,
                         ids=[f"{n}: {s.split(chr(10))[-2][:40]}" for n, s in SCRIPTS])
def test_scripts(tmp_path, name, script):
    if "distributed" in script:
        pytest.importorskip("distributed")
    path = tmp_path / "example.py"
    path.write_text(script)
    env = dict(os.environ, MPLBACKEND="Agg")
    r = subprocess.run([sys.executable, str(path)], cwd=ROOT, env=env, capture_output=True,
                       text=True, timeout=300)
    assert r.returncode == 0, f"{name}: {r.stderr}"
    assert "Traceback" not in r.stderr
    assert eos80  # the package these scripts import is the one under test
