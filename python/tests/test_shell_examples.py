"""The shell examples of the README and the manual (docs/*.md) run as
written, and the output they show is what they print.

Each code block that is not Python (those are test_readme.py's) carries a
comment just before it that says what it is:

    <!-- run -->              commands, run with bash in a scratch directory
    <!-- run: vendor, ... --> ... holding, as links, the vendor's sample files
                              (../shared/casts/vendor: skipped where absent),
                              NAME=PATH (a link to PATH, from the root of the
                              clone or vendor/FILE), status=N (the last
                              command's exit status, 0 unless said), last
                              (only the command after the block's last
                              "&&": the ones before install and build)
    <!-- stdout -->           what the last run of the page wrote there
    <!-- stderr -->
    <!-- not run: why -->     a command that installs, builds or times, a
                              form with placeholders, a listing, code in
                              another language (each said)

`seawater` (and build/release/tools/seawater) is the command under test
(SEAWATER_TOOL), `eos80-plot` the package's; `examples/` is the clone's. A
run block whose lines start with "$ " is a session: each command's output,
standard output and error as a terminal shows them, follows it. A page's blocks run in
its order in one directory, so a recipe's later commands read what its
earlier ones wrote. Shown output is matched line by line, in order, against
what was printed: "..." stands for any text, blank lines are left out, and
lines may be left out of what is shown between the lines shown."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import ROOT
from test_readme import is_python

VENDOR = ROOT.parent / "shared" / "casts" / "vendor"
PAGES = ["README.md"] + sorted(f"docs/{p.name}" for p in (ROOT / "docs").glob("*.md")
                               if p.name != "command.md")  # made from the declarations
MARK = re.compile(r"(?:^|\n\n)[ \t]*<!--\s*(.*?)\s*-->[ \t]*$", re.S)


def blocks(page):
    """(line, marker or None, text unindented) of each indented block."""
    text = (ROOT / page).read_text()
    found = []
    for m in re.finditer(r"\n\n((?:[ \t]*\n)*)((?: {4,}.*\n|[ \t]*\n)+)", text):
        body = m.group(2).rstrip("\n").split("\n")
        before = text[:m.start()]
        mark = MARK.search(before[before.rfind("\n\n") if "\n\n" in before else 0:])
        # Four spaces more than the marker (in a list item, its indent).
        indent = (4 + len(mark.group(0).strip("\n")) - len(mark.group(0).strip("\n").lstrip())
                  if mark else min(len(x) - len(x.lstrip(" ")) for x in body if x.strip()))
        block = "\n".join(x[indent:] for x in body) + "\n"
        line = text[:m.start(2)].count("\n") + 1
        found.append((line, mark.group(1) if mark else None, block))
    return found


def is_code_of_python(block):
    return block.startswith(">>>") or is_python(block)


def test_every_example_is_marked():
    # A block not Python says what it is: an example added without a
    # marker would go untested.
    unmarked = [f"{page}:{line}" for page in PAGES for line, mark, block in blocks(page)
                if mark is None and not is_code_of_python(block)]
    assert not unmarked, f"blocks without a marker: {unmarked}"
    marks = [mark for page in PAGES for _, mark, _ in blocks(page) if mark is not None]
    unknown = [m for m in marks if not re.match(r"(run\b|stdout$|stderr$|not run: \S)", m)]
    assert not unknown, f"markers of no kind: {unknown}"
    # The README's three recipes and the manual's recipes run.
    assert sum(m.startswith("run") for m in marks) >= 20


def matches(shown, printed):
    """Whether each line shown is a line printed, in order; "..." in a shown
    line is any text."""
    lines = [x.rstrip() for x in printed.split("\n")]
    at = 0
    for want in (x.rstrip() for x in shown.split("\n")):
        if not want.strip():
            continue
        pattern = re.compile(".*".join(re.escape(part) for part in want.split("...")) + r"\Z")
        while at < len(lines) and not pattern.match(lines[at]):
            at += 1
        if at == len(lines):
            return want
        at += 1
    return None


def setting(mark):
    """The links and exit status a run marker asks for."""
    links, status, vendor, last = {}, 0, False, False
    rest = mark[len("run"):].lstrip(":").strip()
    for word in [w.strip() for w in rest.split(",") if w.strip()]:
        if word == "vendor":
            vendor = True
        elif word == "last":
            last = True
        elif word.startswith("status="):
            status = int(word[len("status="):])
        else:
            name, path = word.split("=", 1)
            links[name] = path
            vendor = vendor or path.startswith("vendor/")
    return links, status, vendor, last


def link(directory, name, path):
    target = VENDOR / path[len("vendor/"):] if path.startswith("vendor/") else ROOT / path
    assert target.exists(), f"{name}={path}: no such file"
    where = directory / name
    where.parent.mkdir(parents=True, exist_ok=True)
    if where.is_symlink() or where.exists():
        where.unlink()
    where.symlink_to(target)


def vendor_state():
    return {p.name: (p.stat().st_size, p.stat().st_mtime_ns) for p in VENDOR.iterdir()}


def run_page(page, directory, tool):
    bin_dir = directory / ".bin"
    bin_dir.mkdir()
    (bin_dir / "seawater").symlink_to(os.path.abspath(tool))
    (directory / "examples").symlink_to(ROOT / "examples")
    (directory / "build" / "release" / "tools").mkdir(parents=True)
    (directory / "build" / "release" / "tools" / "seawater").symlink_to(os.path.abspath(tool))
    env = dict(os.environ, MPLBACKEND="Agg", LC_ALL="C.UTF-8",
               PATH=os.pathsep.join([str(bin_dir), os.path.dirname(sys.executable),
                                     os.environ.get("PATH", "")]))
    last = None
    linked = False
    for line, mark, block in blocks(page):
        where = f"{page}:{line}"
        if mark is None or mark.startswith("not run"):
            continue
        if mark in ("stdout", "stderr"):
            assert last is not None, f"{where}: output of no run before it"
            missed = matches(block, getattr(last, mark))
            assert missed is None, (f"{where}: {mark} shown is not what was printed: the line\n"
                                    f"  {missed}\nis not in\n{getattr(last, mark)}")
            continue
        links, status, vendor, only_last = setting(mark)
        if vendor and not VENDOR.is_dir():
            return f"{where} and after: {VENDOR} is absent"
        if vendor and not linked:
            for p in VENDOR.iterdir():
                link(directory, p.name, "vendor/" + p.name)
            linked = True
        for name, path in links.items():
            link(directory, name, path)
        if block.startswith("$ "):
            # A session: each command, then what it prints.
            for command, shown in re.findall(r"^\$ (.*)\n((?:(?!\$ ).*\n)*)", block, re.M):
                r = subprocess.run(["bash", "-c", command], cwd=directory, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   timeout=300)
                assert r.returncode == status, f"{where}: {command}: {r.stdout}"
                assert r.stdout == shown, f"{where}: {command} printed\n{r.stdout}"
            continue
        if only_last:
            block = block.rsplit("&&", 1)[1].strip() + "\n"
        last = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", block], cwd=directory,
                              env=env, capture_output=True, text=True, timeout=600)
        assert last.returncode == status, (f"{where}: exit status {last.returncode}, not "
                                           f"{status}:\n{block}{last.stderr}")
        assert "Traceback" not in last.stderr, f"{where}: {last.stderr}"
    return None


PAGES_WITH_RUNS = [p for p in PAGES if any(m and m.startswith("run") for _, m, _ in blocks(p))]


@pytest.mark.parametrize("page", PAGES_WITH_RUNS)
def test_page_examples(tmp_path, tool, page):
    before = vendor_state() if VENDOR.is_dir() else None
    skipped = run_page(page, tmp_path, tool)
    if before is not None:
        assert vendor_state() == before, "a vendor's file was written"
    if skipped:
        pytest.skip(skipped)


def test_the_output_match_reads_as_said():
    printed = "a: 1\nb: 2 and 3\n\nc: 4\n"
    assert matches("a: 1\nc: 4", printed) is None
    assert matches("b: 2 ...\n\nc: ...", printed) is None
    assert matches("c: 4\na: 1", printed) == "a: 1"      # in order
    assert matches("b: 2", printed) == "b: 2"            # a whole line, not a part
    assert matches("d: ...", printed) == "d: ..."


def test_markers_are_read():
    assert setting("run") == ({}, 0, False, False)
    assert setting("run: vendor, cast.cnv=examples/scans.cnv, status=2") == (
        {"cast.cnv": "examples/scans.cnv"}, 2, True, False)
    assert setting("run: raw.cnv=vendor/g01mcan06c.hex, last") == (
        {"raw.cnv": "vendor/g01mcan06c.hex"}, 0, True, True)
