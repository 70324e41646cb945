"""The manual's API pages against what they describe: docs/python.md's
reference against the package's public functions and their docstrings,
docs/functions.md's table against include/seawater.h. A function added,
renamed, given another signature or another docstring without its page
fails here."""
import re
import sys

import pytest

import eos80
from conftest import ROOT

sys.path.insert(0, str(ROOT / "scripts"))
from python_reference import (current, docstring_parts, reference_sections,  # noqa: E402
                              signature, words)

PYTHON_PAGE = (ROOT / "docs" / "python.md").read_text()
FUNCTIONS_PAGE = (ROOT / "docs" / "functions.md").read_text()
HEADER = (ROOT / "include" / "seawater.h").read_text()
SECTIONS = reference_sections(PYTHON_PAGE)


def test_page_is_current():
    # The headings' signatures and the keyword lists, which follow the
    # package and the command's options.
    assert current(PYTHON_PAGE) == PYTHON_PAGE, (
        "docs/python.md is not current; make it so with "
        "build/venv/bin/python scripts/python_reference.py")


def test_every_public_function_has_its_section():
    public = list(eos80.__all__)
    assert sorted(SECTIONS) == sorted(public)
    # In the package's order, which groups them.
    assert list(SECTIONS) == public


@pytest.mark.parametrize("name", eos80.__all__)
def test_section_has_the_functions_signature(name):
    assert SECTIONS[name][0] == signature(name)


@pytest.mark.parametrize("name", eos80.__all__)
def test_section_says_what_the_docstring_says(name):
    prose, rows, returns, entries, examples = docstring_parts(name)
    text = SECTIONS[name][1]
    said = words(text)
    for para in prose:
        assert para in said, f"{name}: not on the page: {para}"
    for parameter, meaning in rows:
        assert f"| `{parameter}` | {meaning} |" in text, f"{name}: parameter {parameter}"
    for r in returns:
        assert f"Returns: {r}." in said, f"{name}: returns {r}"
    # Each keyword entry as a bullet of its own, and none the docstring
    # has not.
    bullets = re.findall(r"^- `(\w+=.*?)`: (.*)$", text, re.M)
    assert bullets == [(e[0], e[1]) for e in entries], name
    # The examples' lines, in a block of code.
    code = [x.strip() for x in text.split("\n") if x.startswith("    ")]
    for line in examples:
        assert line in code, f"{name}: example line {line!r}"


def test_the_docstring_reading_finds_each_part():
    prose, rows, returns, entries, examples = docstring_parts("density")
    assert rows == [("S", "practical salinity, 1"), ("T", "temperature, degC"),
                    ("P", "sea pressure, dbar")]
    assert returns == ["ndarray of float64, kg/m^3"]
    assert examples[-1] == "1062.538172"
    prose, rows, returns, entries, examples = docstring_parts("wild_edit")
    assert [e[0] for e in entries] == ["wild_edit=NSTD1,NSTD2,NPOINTS[,MINDELTA]",
                                       "wild_edit_columns=A,B,...", "include_flagged=True"]
    assert entries[1][1] == "the columns Wild Edit edits (default: every column but the flag)"
    assert prose[0].startswith("The vendor's Wild Edit: spikes become the bad value;")


# ---- docs/functions.md against the header ----

def header_functions():
    """[(name, [argument names])] of the exports, in the header's order."""
    found = []
    for m in re.finditer(r"^SEAWATER_API double (\w+)\(([^)]*)\);", HEADER, re.M):
        names = [re.findall(r"\w+", a)[-1] for a in m.group(2).split(",")]
        found.append((m.group(1), names))
    return found


def table_rows():
    """[(name, arguments, result)] of the page's table of functions."""
    rows = re.findall(r"^\| `(\w+)` \| (.*?) \| (.*?) \|$", FUNCTIONS_PAGE, re.M)
    return rows


def test_the_header_has_sixteen_exports():
    assert len(header_functions()) == 16
    assert len(set(n for n, _ in header_functions())) == 16


def test_functions_page_lists_each_export_in_the_headers_order():
    assert [r[0] for r in table_rows()] == [n for n, _ in header_functions()]


def test_functions_page_names_each_argument():
    # Each argument the header declares, by its name, in its order: "S, T,
    # P", or parts between semicolons each naming one.
    args = dict(header_functions())
    for name, cell, _ in table_rows():
        m = re.fullmatch(r"as `(\w+)`", cell)
        if m:
            assert args[m.group(1)] == args[name], name
            continue
        parts = [p.strip() for p in re.split(";" if ";" in cell else ",", cell)]
        assert len(parts) == len(args[name]), f"{name}: {cell}"
        for part, arg in zip(parts, args[name]):
            assert re.search(rf"\b{arg}\b", part), f"{name}: {arg} is not named in {part!r}"


def unit(text):
    """A unit as the header writes it, from the page's typography."""
    for a, b in (("³", "^3"), ("µ", "u"), ("°C", "degC"), ("per decibar", "/dbar")):
        text = text.replace(a, b)
    return text.replace(" ", "")


def test_functions_page_gives_the_headers_units():
    # The result's unit, where the row gives one ("..., kg/m³"), is the one
    # the header's comment states.
    for name, _, result in table_rows():
        if "," not in result:
            continue
        stated = unit(result.rsplit(",", 1)[1].split("(")[0])
        comment = HEADER[:HEADER.index(f"SEAWATER_API double {name}(")]
        comment = comment[comment.rindex("/*"):]
        assert stated in unit(comment), f"{name}: {stated} is not in {comment}"
