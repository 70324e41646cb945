"""Many cast files at once, as `seawater process --output-dir` reduces them,
one task a cast on a dask.distributed cluster (or a process pool of this
machine): each worker reduces its cast from its file into its output file
through the command's own C++ (the readers, the stages, the writers and the
temporary file renamed into place), with the GIL released, so that what
goes to a worker is the file's name and the options, and what comes back is
what the command would print. `cruise` gathers the casts into one Dataset
in the layout of the command's cruise file, their values left on the
workers until they are written."""
import dataclasses
import os
import tempfile
import uuid
import warnings

import numpy as np

from . import _cast

# netCDF's default fill value of doubles, as the command writes it.
_FILL = 9.969209968386869e36


@dataclasses.dataclass(frozen=True)
class CastResult:
    """What became of one cast of process_files: `path` as given, `output`
    the file written (None where none was), `rows` the rows written, `notes`
    what `seawater process` prints of it on standard error (each line
    naming the cast, as a UserWarning too), `error` the message that stopped
    it (None when it was written)."""
    path: str
    output: object
    rows: int
    notes: tuple
    error: object


class CastsFailed(Exception):
    """Casts of process_files failed: `results` holds every cast's
    CastResult, in the order of the paths, the written ones too, and
    `failed` those that were not."""

    def __init__(self, message, results):
        super().__init__(message)
        self.results = results
        self.failed = [r for r in results if r.error is not None]


def _keywords(command):
    """The keywords of a command's options, as the declarations give them."""
    place = 5 if command == "process" else 6
    return {row[0] for row in _cast.options() if row[place]}


def _options(function, command, options, xmlcon):
    """The options given (None is not given), checked against the command's
    keywords."""
    known = _keywords(command)
    for keyword in options:
        if keyword not in known:
            raise TypeError(f"{function}() got an unexpected keyword argument {keyword!r}")
    given = {k: v for k, v in options.items() if v is not None}
    if xmlcon is not None:
        given["xmlcon"] = os.fsdecode(os.fspath(xmlcon))
    return given


def _paths(function, paths):
    paths = [os.fsdecode(os.fspath(p)) for p in paths]
    if "-" in paths:
        raise ValueError(f"{function}: \"-\" names standard input, which a worker cannot read; "
                         "name the cast's file")
    return paths


def _call(function, given):
    """The call as a NetCDF history's last line records it."""
    return f"eos80.{function}(" + ", ".join(f"{k}={v!r}" for k, v in given.items()) + ")"


def _client(client):
    """The client given, else dask.distributed's current one; None without."""
    if client is not None:
        return client
    try:
        from distributed import default_client
    except ImportError:
        return None
    try:
        return default_client()
    except ValueError:
        return None


def _largest_first(paths):
    """The places of the paths, the largest file first (as the command hands
    them out), so that a run does not end on one long cast; a file the client
    cannot see keeps its place after them."""
    sizes = []
    for p in paths:
        try:
            sizes.append(os.stat(p).st_size)
        except OSError:
            sizes.append(-1)
    return sorted(range(len(paths)), key=lambda i: -sizes[i])


def _pool_size(tasks):
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    return max(1, min(cores, tasks))


def _run(client, function, tasks, **kwargs):
    """function(*task, **kwargs) for each task, one task each on the client's
    workers, or on a process pool without one, handed out in the order given;
    futures of the results, or the exceptions that stopped them."""
    if not tasks:
        return []
    if client is not None:
        # One call for them all (a submit a task is a round trip each); the
        # keys in the order given, which the scheduler breaks its ties by.
        run = uuid.uuid4().hex
        keys = [f"{function.__name__}-{run}-{k:09d}" for k in range(len(tasks))]
        return client.map(function, *zip(*tasks), key=keys, pure=False, **kwargs)
    from concurrent.futures import ProcessPoolExecutor

    with ProcessPoolExecutor(max_workers=_pool_size(len(tasks))) as pool:
        futures = [pool.submit(function, *task, **kwargs) for task in tasks]
        return [_outcome(f) for f in futures]


def _results(client, futures):
    """The futures' results, in their order, gathered at once; the exception
    of each that raised (or whose worker was lost) in its place."""
    try:
        return client.gather(futures)
    except Exception:  # one raised: each asked on its own
        return [_outcome(f) for f in futures]


def _outcome(future):
    """A future's result, or the exception that it raised."""
    try:
        return future.result()
    except Exception as e:  # a worker lost, a bug: that cast's error
        return e


def _reduce(path, output, options, command, clock, call):
    return _cast.reduce_file(path, output, options, command, clock, call)


def process_files(paths, *, output_dir=None, output_format="cnv", xmlcon=None, client=None,
                  errors="raise", **options):
    """Reduces each cast file as `seawater process PATHS --output-dir
    OUTPUT_DIR` does, one task a cast on a dask.distributed cluster.

    Each path (str or os.PathLike: a .cnv, .hex or CSV cast) is read and
    reduced on a worker by the command's own stages and written to
    OUTPUT_DIR/NAME.EXT by its writer (EXT .cnv, .csv or .nc, for
    `output_format` "cnv", "csv" or "netcdf"), under a temporary name renamed
    into place when the whole cast is written: the same bytes as the
    command's (a NetCDF file's history ends in the call instead of the
    command line). OUTPUT_DIR is made where it does not exist. The keywords are
    `seawater process`'s options, as eos80.process takes them
    (`loop_edit=0.25`, `bin=1`); `derive=True` adds the derived columns, which is
    `seawater profile`'s reduction (profile is process --derive);
    `xmlcon` is the calibration of every .hex among them. The run's clock
    (SOURCE_DATE_EPOCH where it is set) is the client's, one instant for
    every cast; the dates of a .cnv's module lines are in the workers' local
    time zone.

    The casts go to `client`, a dask.distributed Client, else the current
    one (after `Client(...)`), else to a pool of processes of this machine,
    one a core, the largest file first. A worker opens the paths and writes
    OUTPUT_DIR as named: on a cluster they are paths every worker sees (a
    shared file system, absolute paths). Nothing is sent to a worker but
    the path, its output's and the options, and nothing comes back but the
    CastResult.

    Returns a CastResult for each path, in their order. A cast that fails
    (a damaged line, a missing calibration, an output that would replace
    its input, two paths that would write one file) leaves no output and
    does not stop the others; when any failed, CastsFailed is raised at the
    end, saying how many and why, with every result in its `results`,
    unless `errors="collect"`. The notes the command prints of each cast
    are UserWarnings too, in the order of the paths. A value the command
    would refuse raises ValueError before any cast is sent; an unknown
    keyword is a TypeError.
    """
    if errors not in ("raise", "collect"):
        raise ValueError(f'errors: "{errors}" is not raise or collect')
    if output_dir is None:
        raise ValueError("process_files: give output_dir, the directory each cast is written "
                         "into (as --output-dir)")
    paths = _paths("process_files", paths)
    given = _options("process_files", "process", options, xmlcon)
    call = _call("process_files", dict(given, output_format=output_format))
    given.update(output_dir=os.fsdecode(os.fspath(output_dir)), output_format=output_format)
    # Where each goes, and the options checked, before anything is sent.
    targets = _cast.outputs(paths, given, "process")
    clock = _cast.clock()
    client = _client(client)
    order = [i for i in _largest_first(paths) if targets[i][1] is None]
    outcomes = _run(client, _reduce, [(paths[i], targets[i][0]) for i in order], options=given,
                    command="process", clock=clock, call=call)
    if client is not None:
        outcomes = _results(client, outcomes)
    done = dict(zip(order, outcomes))
    results = []
    for i, path in enumerate(paths):
        output, refused = targets[i]
        r = done.get(i)
        if refused is not None:
            results.append(CastResult(path, None, 0, (), refused))
        elif isinstance(r, Exception):
            results.append(CastResult(path, None, 0, (), f"{path}: {type(r).__name__}: {r}"))
        else:
            results.append(CastResult(path, output if r["error"] is None else None, r["rows"],
                                      tuple(r["notes"]), r["error"]))
    for r in results:
        for note in r.notes:
            warnings.warn(note, UserWarning, stacklevel=2)
    failed = [r for r in results if r.error is not None]
    if failed and errors == "raise":
        shown = "; ".join(r.error for r in failed[:3])
        more = f"; and {len(failed) - 3} more" if len(failed) > 3 else ""
        raise CastsFailed(f"process_files: {len(failed)} of {len(results)} casts failed: "
                          f"{shown}{more}", results)
    return results


def _cruise_part(path, options, clock):
    """A cast reduced as a cast of the cruise, on a worker: it stays there."""
    return _cast.cruise_part(path, options, clock)


def _cruise_part_file(path, directory, i, options, clock):
    """The same on a process of the pool: the values go to a file of the
    client's temporary directory, and the rest comes back."""
    part = _cast.cruise_part(path, options, clock)
    values = part.pop("values", None)
    if values is not None:
        part["values"] = os.path.join(directory, f"{i}.npy")
        np.save(part["values"], values)
    return part


def _meta(part):
    """What the layout needs of a part: all but its values."""
    return {k: v for k, v in part.items() if k != "values"}


def _values(part):
    """A part's values, on the worker that holds it."""
    return part.get("values")


def _row(values, k):
    """Row k of a cast's values (one written column)."""
    return np.asarray(values[k])


def _written(values, k):
    """Written column k of a cast. The distributed scheduler hands the task
    the values its future stands for; another (dask's threads, as the
    Dataset is written with them) the future, whose column alone is fetched
    from the worker that holds it."""
    if hasattr(values, "result") and hasattr(values, "client"):
        return values.client.submit(_row, values, k, pure=False).result()
    return _row(values, k)


def _column(values, k, dtype):
    """Written column k of a cast, along obs."""
    return _written(values, k).astype(dtype)


def _binned(values, k, places, bins, missing, dtype):
    """Written column k of a cast on the cruise's bins: a row of the grid."""
    row = np.full((1, bins), missing, dtype=dtype)
    row[0, places] = _written(values, k).astype(dtype)
    return row


def cruise(paths, *, xmlcon=None, client=None, **options):
    """The casts as one xarray Dataset of a cruise, as `seawater profile
    PATHS --output cruise.nc` writes it: to_netcdf() of it writes the
    command's file (the same variables, attributes and values; xarray puts
    the unlimited obs dimension first), its history ending in this call
    instead of the command line.

    The keywords are `seawater profile`'s options, as eos80.profile takes
    them; each cast is reduced on a worker as process_files sends it
    (`client`, else the current dask.distributed client, else a process
    pool). Casts of pressure or depth bins (`bin=`, one way: the downcast or
    the upcast) lie on the union of their bin centres, along (profile,
    bin_pressure): the orthogonal multidimensional representation; casts of
    scans, or of both legs' bins, one after the other along obs with each
    profile's rowSize: the contiguous ragged array. profile_name, latitude,
    longitude and time run along profile, NaN (NaT) where a cast has none;
    the file is marked as CF profiles when every cast has all three.

    The values are not gathered: on a cluster each cast's stay on the
    worker that reduced it, and the Dataset's variables are dask arrays of
    them, one chunk a cast (write it with
    `dask.config.set(scheduler="threads")` on Debian 12, whose xarray cannot write with the distributed
    scheduler's locks: each cast's columns are fetched as they are
    written); without a client they are read from files of the temporary
    directory as they are needed (dask arrays where dask is installed, else
    read whole). A cast that fails, or that cannot share the cruise's
    variables (a unit, a temperature scale, another vertical coordinate),
    raises ValueError with the command's message and how many others
    failed; the notes of the casts are UserWarnings, in their order.
    """
    paths = _paths("cruise", paths)
    if not paths:
        raise ValueError("cruise: no casts")
    given = _options("cruise", "profile", options, xmlcon)
    _cast.check(given, "profile")
    call = _call("cruise", given)
    clock = _cast.clock()
    client = _client(client)
    tasks = [(p,) for p in paths]
    if client is not None:
        futures = _run(client, _cruise_part, tasks, options=given, clock=clock)
        metas = _results(client, client.map(_meta, futures, pure=False))
        # Futures of the values alone, on the workers that hold them.
        values = client.map(_values, futures, pure=False)
    else:
        scratch = tempfile.mkdtemp(prefix="eos80-cruise-")
        try:
            metas = _run(None, _cruise_part_file, [(p, scratch, i) for i, p in enumerate(paths)],
                         options=given, clock=clock)
            values = [_mapped(m) for m in metas]
        finally:
            for name in os.listdir(scratch):
                os.unlink(os.path.join(scratch, name))
            os.rmdir(scratch)
    for path, meta in zip(paths, metas):
        if isinstance(meta, Exception):
            raise ValueError(f"{path}: {type(meta).__name__}: {meta}") from meta
        for note in meta["notes"]:
            warnings.warn(note, UserWarning, stacklevel=2)
        if meta["error"] is not None:
            failed = sum(1 for m in metas if isinstance(m, Exception) or m["error"] is not None)
            others = {1: "", 2: " (another cast failed too)"}.get(
                failed, f" ({failed - 1} other casts failed too)")
            raise ValueError(meta["error"] + others)
    layout = _cast.cruise_layout(paths, metas, given, clock, call)
    return _cruise_dataset(layout, metas, values, client)


def _mapped(meta):
    """A pool's part: its values mapped from their file, which goes (the
    mapping keeps the pages as long as the values are held)."""
    if isinstance(meta, Exception) or meta.get("values") is None:
        return None
    name = meta.pop("values")
    values = np.load(name, mmap_mode="r")
    os.unlink(name)
    return values


def _cruise_dataset(layout, metas, values, client):
    """The Dataset of a cruise's layout, the casts' values where they are."""
    import xarray as xr

    try:
        import dask
        import dask.array as da
    except ImportError:
        da = None
    ds = xr.Dataset(attrs=layout["globals"])
    dimensions = {name: (length, unlimited) for name, length, unlimited in layout["dimensions"]}
    # A variable that another's coordinates name is a coordinate; the others
    # are data variables, so that xarray names no coordinates of its own.
    named = {c for v in layout["variables"] for c in v[7].split()}
    counts = [m["rows"] for m in metas]
    places = [{u: k for k, u in enumerate(m)} for m in layout["members"]]
    bins = len(layout["centres"])

    def piece(i, u, missing, dtype):
        """Cast i's values of data variable u, along obs or on the bins."""
        shape = (1, bins) if layout["bins"] is not None else (counts[i],)
        k = places[i].get(u)
        if k is None:
            return (da.full if da is not None else np.full)(shape, missing, dtype=dtype)
        if layout["bins"] is not None:
            args = (k, np.asarray(layout["bins"][i], dtype=np.intp), bins, missing, dtype)
            make = _binned
        else:
            args, make = (k, dtype), _column
        if da is None:
            return make(values[i], *args)
        # On a cluster values[i] is the future of the cast's part, which the
        # worker holding it resolves; else the part's mapped file.
        return da.from_delayed(dask.delayed(make)(values[i], *args), shape, dtype)

    for kind, index, name, dims, vtype, fill, attrs, coordinates, missing in layout["variables"]:
        attrs = dict(attrs)
        encoding = {"_FillValue": _FILL if fill else None}
        dims = tuple(dims)
        if kind == "profile" and vtype == "text":
            # Characters along the last dimension, as xarray writes text.
            data = np.array(layout["names"], dtype=str)
            encoding = {"dtype": "S1", "char_dim_name": dims[-1]}
            dims = dims[:-1]
        elif kind == "profile" and attrs.get("units", "").startswith("seconds since"):
            seconds = layout[name]
            data = np.full(seconds.shape, np.datetime64("NaT"), dtype="datetime64[ns]")
            known = ~np.isnan(seconds)
            data[known] = seconds[known].astype(np.int64).astype("datetime64[s]")
            encoding = {"units": attrs.pop("units"), "calendar": attrs.pop("calendar"),
                        "dtype": "float64", "_FillValue": _FILL}
        elif kind == "profile":
            data = layout[name]
        elif kind == "row_size":
            data = np.asarray(counts, dtype=np.int64)
            encoding = {"dtype": "int32", "_FillValue": None}
        elif kind == "centres":
            data = layout["centres"]
        else:
            dtype = np.int64 if vtype == "integer" else np.float64
            if vtype == "integer":
                encoding = {"dtype": "int32", "_FillValue": None}
            missing = int(missing) if vtype == "integer" else missing
            parts = [piece(i, index, missing, dtype) for i in range(len(counts))]
            data = _joined(parts, da, axis=0)
        encoding["coordinates"] = coordinates or None
        variable = xr.Variable(dims, data, attrs)
        variable.encoding.update(encoding)
        if name in named or kind == "centres":
            ds.coords[name] = variable
        else:
            ds[name] = variable
    ds.encoding["unlimited_dims"] = {n for n, (_, unlimited) in dimensions.items() if unlimited}
    return ds


def _joined(parts, da, axis):
    if da is not None and any(isinstance(p, da.Array) for p in parts):
        return da.concatenate(parts, axis=axis)
    return np.concatenate(parts, axis=axis)
