"""eos80.process_files and eos80.cruise: many cast files reduced one task a
cast on a dask.distributed cluster (or a process pool), into the bytes
`seawater process --output-dir` writes and the cruise file `seawater profile
--output cruise.nc` writes."""
import os
import shutil
import subprocess
import warnings

import numpy as np
import pytest

import eos80
from conftest import ROOT

VENDOR = ROOT.parent / "shared" / "casts" / "vendor"
EXAMPLES = ROOT / "examples"
# The run's instant, for the .cnv's and NetCDF's dates of both sides.
EPOCH = "1700000000"


def vendor(*names):
    paths = [VENDOR / n for n in names]
    for p in paths:
        if not p.exists():
            pytest.skip(f"the vendor's file {p} is absent")
    return paths


@pytest.fixture(scope="module")
def cluster():
    """Two worker processes of two threads: the casts cross processes."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None) as c:
        yield c


@pytest.fixture
def client(cluster):
    """A client of the cluster that is not the current one: given as client=."""
    import distributed

    with distributed.Client(cluster, set_as_default=False) as c:
        yield c


@pytest.fixture(autouse=True)
def epoch(monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", EPOCH)


def run_tool(tool, command, args):
    """The command's run: its standard error's lines, its status."""
    r = subprocess.run([tool, command, *map(str, args)], capture_output=True, text=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=EPOCH))
    return r.stderr.splitlines(), r.returncode


def casts_of(notes):
    """The casts the notes name, in order."""
    return [n.removeprefix("seawater: ").split(": ")[0] for n in notes]


def caught(function, *args, **kwargs):
    """function's value (or the exception it raised) and its warnings."""
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        try:
            value = function(*args, **kwargs)
        except Exception as e:  # noqa: BLE001 - the test looks at it
            value = e
    return value, [str(x.message) for x in w if issubclass(x.category, UserWarning)]


# (options of the command, the same as keywords, the output format).
FORMATS = [
    (["--bin", "1"], dict(bin=1), "cnv"),
    (["--wild-edit", "2,20,100", "--output-format", "csv"], dict(wild_edit=(2, 20, 100)), "csv"),
    (["--derive", "--bin", "2", "--output-format", "netcdf"], dict(derive=True, bin=2), "netcdf"),
]


@pytest.mark.parametrize("on", ["client", "pool"])
@pytest.mark.parametrize("args,keywords,output_format", FORMATS)
def test_process_files_writes_the_commands_bytes(request, tool, tmp_path, on, args, keywords,
                                                 output_format):
    casts = [EXAMPLES / "scans.cnv", EXAMPLES / "cast.csv",
             *vendor("CAST0002_mod.cnv", "SBE19plus_01906398_2019_07_15_0033_cropped.cnv",
                     "19plus_V2_trim.hex")]
    client = request.getfixturevalue("client") if on == "client" else None
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    stderr, status = run_tool(tool, "process", [*casts, *args, "--output-dir", theirs])
    assert status == 0, stderr
    results, notes = caught(eos80.process_files, casts, output_dir=ours,
                            output_format=output_format, client=client, **keywords)
    assert not isinstance(results, Exception), results
    names = sorted(os.listdir(theirs))
    assert sorted(os.listdir(ours)) == names and len(names) == len(casts)
    for name in names:
        if output_format == "netcdf":
            # The history ends in the call instead of the command line.
            same_file(ours / name, theirs / name, "eos80.process_files(")
        else:
            assert (ours / name).read_bytes() == (theirs / name).read_bytes(), name
    # In the order of the paths; the rows those of the file (its lines after
    # the header).
    assert [r.path for r in results] == [str(c) for c in casts]
    for cast, r in zip(casts, results):
        assert r.error is None
        extension = {"netcdf": "nc"}.get(output_format, output_format)
        assert r.output == str(ours / (cast.stem + "." + extension))
        if output_format != "netcdf":
            lines = open(r.output, encoding="latin-1").read().splitlines()
            header = lines.index("*END*") + 1 if output_format == "cnv" else 1
            assert r.rows == len(lines) - header
    assert sum(r.rows for r in results) > 100
    # The notes are the command's, in the casts' order (naming the keywords
    # instead of the options).
    assert casts_of(notes) == casts_of(stderr)
    assert [n for r in results for n in r.notes] == notes


def test_process_files_on_the_current_client(cluster, tool, tmp_path, monkeypatch):
    import distributed

    casts = [EXAMPLES / "scans.cnv", EXAMPLES / "cast.csv"]
    stderr, status = run_tool(tool, "process", [*casts, "--derive", "--bin", "2", "--output-dir",
                                                tmp_path / "theirs"])
    assert status == 0, stderr
    # Each cast a task of the current client's.
    sent = []
    send = distributed.Client.map

    def counted(self, function, *iterables, **kwargs):
        sent.append((self, iterables))
        return send(self, function, *iterables, **kwargs)

    monkeypatch.setattr(distributed.Client, "map", counted)
    with distributed.Client(cluster) as c:
        results, _ = caught(eos80.process_files, casts, output_dir=tmp_path / "ours", bin=2,
                            derive=True)
    assert [sorted(inputs) for client, (inputs, _) in sent if client is c] == \
        [sorted(map(str, casts))]
    for r in results:
        name = os.path.basename(r.output)
        assert open(r.output, "rb").read() == (tmp_path / "theirs" / name).read_bytes()


def damaged(tmp_path, source, line):
    """A copy of a cast with one of its data lines replaced."""
    text = source.read_text(encoding="latin-1").splitlines(keepends=True)
    first = text.index("*END*\n") + 1
    text[first + line] = "   1.000   x   2.000\n"
    path = tmp_path / ("damaged_" + source.name)
    path.write_text("".join(text), encoding="latin-1")
    return path


@pytest.mark.parametrize("on", ["client", "pool"])
def test_a_failing_cast_does_not_stop_the_others(request, tool, tmp_path, on):
    hex911, = vendor("g01mcan06c.hex")
    bad = damaged(tmp_path, EXAMPLES / "scans.cnv", 40)
    casts = [EXAMPLES / "scans.cnv", bad, EXAMPLES / "cast.csv", hex911]
    client = request.getfixturevalue("client") if on == "client" else None
    out = tmp_path / "out"
    # The command's messages of the two, as it prints them (it writes neither).
    stderr, status = run_tool(tool, "process", [bad, hex911, "--output-dir", out])
    assert status == 2 and len(stderr) == 2
    why = [line.removeprefix("seawater: ").replace("--xmlcon", "xmlcon=") for line in stderr]
    assert "line 59" in why[0] and "g01mcan06c.hex: line 1" in why[1]

    failure, _ = caught(eos80.process_files, casts, output_dir=out, client=client)
    assert isinstance(failure, eos80.CastsFailed)
    assert str(failure).startswith("process_files: 2 of 4 casts failed: ")
    assert why[0] in str(failure) and why[1] in str(failure)
    results = failure.results
    assert [r.error for r in results] == [None, why[0], None, why[1]]
    assert failure.failed == [results[1], results[3]]
    assert [r.output is None for r in results] == [False, True, False, True]
    # The good casts are written, the failed ones leave nothing (no
    # temporary file either).
    assert sorted(os.listdir(out)) == ["cast.cnv", "scans.cnv"]

    shutil.rmtree(out)
    collected, _ = caught(eos80.process_files, casts, output_dir=out, client=client,
                          errors="collect")
    assert collected == results


def test_refusals_before_any_cast_is_sent(tmp_path):
    cast = EXAMPLES / "scans.cnv"
    with pytest.raises(TypeError, match="no_such_option"):
        eos80.process_files([cast], output_dir=tmp_path, no_such_option=1)
    with pytest.raises(ValueError, match="bin"):
        eos80.process_files([cast], output_dir=tmp_path, bin=-1)
    with pytest.raises(ValueError, match="errors"):
        eos80.process_files([cast], output_dir=tmp_path, errors="ignore")
    with pytest.raises(ValueError, match="standard input"):
        eos80.process_files(["-"], output_dir=tmp_path)
    assert os.listdir(tmp_path) == []


def test_two_casts_of_one_name_write_one_file(tmp_path):
    # a/scans.cnv and b/scans.cnv both go to OUT/scans.cnv: the second is
    # refused, as the command refuses it.
    for d in "ab":
        (tmp_path / d).mkdir()
        shutil.copy(EXAMPLES / "scans.cnv", tmp_path / d / "scans.cnv")
    casts = [tmp_path / "a" / "scans.cnv", tmp_path / "b" / "scans.cnv"]
    results, _ = caught(eos80.process_files, casts, output_dir=tmp_path / "out", errors="collect")
    assert results[0].error is None and results[1].output is None
    assert str(casts[0]) in results[1].error
    assert os.listdir(tmp_path / "out") == ["scans.cnv"]


def same(x, y):
    """Equal values, NaN where NaN, and the same type."""
    x, y = np.asarray(x), np.asarray(y)
    if x.dtype != y.dtype or x.shape != y.shape:
        return False
    if x.dtype.kind == "f":
        return bool(np.all((np.isnan(x) & np.isnan(y)) | (x == y)))
    return bool(np.all(x == y))


def same_file(ours, theirs, call="eos80.cruise("):
    """The NetCDF files' variables (values, types, attributes) and global
    attributes the same, the history but its last line (the call)."""
    import netCDF4

    with netCDF4.Dataset(ours) as a, netCDF4.Dataset(theirs) as b:
        assert list(a.variables) == list(b.variables)
        assert {n: (len(d), d.isunlimited()) for n, d in a.dimensions.items()} == \
            {n: (len(d), d.isunlimited()) for n, d in b.dimensions.items()}
        globals_a, globals_b = a.__dict__, b.__dict__
        history_a, history_b = globals_a.pop("history"), globals_b.pop("history")
        assert globals_a == globals_b
        assert history_a.splitlines()[:-1] == history_b.splitlines()[:-1]
        assert call in history_a.splitlines()[-1]
        for name, v in b.variables.items():
            w = a.variables[name]
            w.set_auto_maskandscale(False)
            v.set_auto_maskandscale(False)
            assert w.dimensions == v.dimensions, name
            assert w.ncattrs() == v.ncattrs(), name
            for attr in v.ncattrs():
                assert same(w.getncattr(attr), v.getncattr(attr)), (name, attr)
            assert same(w[...], v[...]), name


CRUISES = [
    # Binned one way: the orthogonal grid, on the union of the bin centres.
    (["--bin", "1"], dict(bin=1), ("CAST0002_mod.cnv", "CAST0002_mod_filt_loop_percent.cnv",
                                   "SBE19plus_01906398_2019_07_15_0033_cropped.cnv")),
    # Scans: the contiguous ragged array, one pressure variable.
    ([], {}, ("CAST0002_mod.cnv", "CAST0002_mod_filt_loop_percent.cnv", "CAST0002_mod_filt.cnv")),
]


@pytest.mark.parametrize("on", ["client", "pool"])
@pytest.mark.parametrize("args,keywords,names", CRUISES)
def test_cruise_is_the_commands_cruise_file(request, tool, tmp_path, on, args, keywords, names):
    dask = pytest.importorskip("dask")
    pytest.importorskip("netCDF4")
    casts = vendor(*names)
    client = request.getfixturevalue("client") if on == "client" else None
    theirs = tmp_path / "theirs.nc"
    stderr, status = run_tool(tool, "profile", [*casts, *args, "--output", theirs])
    assert status == 0, stderr
    ds, notes = caught(eos80.cruise, casts, client=client, **keywords)
    assert not isinstance(ds, Exception), ds
    assert casts_of(notes) == casts_of(stderr)
    # Debian 12's xarray cannot write a file with dask.distributed's locks:
    # the chunks come to the client's threads one cast at a time.
    with dask.config.set(scheduler="threads"):
        ds.to_netcdf(tmp_path / "ours.nc")
    same_file(tmp_path / "ours.nc", theirs)


@pytest.mark.parametrize("on", ["client", "pool"])
def test_cruise_names_the_cast_that_fails(request, tmp_path, on):
    client = request.getfixturevalue("client") if on == "client" else None
    bad = damaged(tmp_path, EXAMPLES / "scans.cnv", 40)
    (tmp_path / "other").mkdir()
    worse = damaged(tmp_path / "other", EXAMPLES / "scans.cnv", 50)
    casts = [EXAMPLES / "scans.cnv", bad, EXAMPLES / "scans.cnv", worse]
    with pytest.raises(ValueError) as e, warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the good casts' notes
        eos80.cruise(casts, client=client, bin=1)
    # The first, as the command names it (no file of its own to be lost),
    # and how many others.
    assert str(e.value) == (f"{bad}: line 59: 3 values, the header has 5 columns (# nquan = 5) "
                            "(another cast failed too)")


# A worker's thread reduces a cast that it reads from a pipe, which the
# main thread fills: were the GIL held while the C++ reads, the main thread
# could never write, and the two would wait for each other for ever.
GIL = """
import os, sys, tempfile, threading
from eos80 import _cast

d = tempfile.mkdtemp()
pipe = os.path.join(d, "cast.cnv")
os.mkfifo(pipe)
out = {}
def work():
    if sys.argv[1] == "reduce_file":
        o = os.path.join(d, "out")
        out["run"] = _cast.reduce_file(pipe, os.path.join(o, "cast.cnv"), {"output_dir": o},
                                       "process", 0, "")
    else:
        out["run"] = _cast.cruise_part(pipe, {}, 0)
t = threading.Thread(target=work)
t.start()
with open(pipe, "wb") as f:
    f.write(open(sys.argv[2], "rb").read())
t.join()
print(out["run"]["error"], out["run"]["rows"])
"""


@pytest.mark.parametrize("function", ["reduce_file", "cruise_part"])
def test_the_cpp_work_releases_the_gil(function):
    import sys

    try:
        r = subprocess.run([sys.executable, "-c", GIL, function, str(EXAMPLES / "scans.cnv")],
                           capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{function} holds the GIL while it reads the cast")
    assert r.returncode == 0, r.stderr
    # Every scan of the cast (the header's 3680 lines after *END*).
    assert r.stdout.split() == ["None", "3680"]
