"""eos80-plot: a picture of casts in one command, drawn by eos80.plot.

    eos80-plot CAST [CAST...] --kind summary|profile|ts|section --output FILE.png|.svg|.pdf

A cast is a file as seawater reads it (CSV, Sea-Bird .cnv or raw .hex, told
apart by their content; a .hex with --xmlcon for its calibration) or a
NetCDF file of the command (one cast, or a cruise of several). Exit status
0, 2 for bad input (said on standard error, no file written), 1 when the
picture cannot be written."""
import argparse
import os
import sys
import tempfile
import warnings

KINDS = ("summary", "profile", "ts", "section")
FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
# The first bytes of a NetCDF file: the classic formats, and HDF5 (NetCDF-4).
NETCDF = (b"CDF\x01", b"CDF\x02", b"CDF\x05", b"\x89HDF\r\n\x1a\n")


class Refusal(Exception):
    """Bad input: said, and the status is 2."""


def parser():
    p = argparse.ArgumentParser(
        prog="eos80-plot",
        description="Draw casts: the summary page, the profiles, the T-S diagram or a section "
                    "of a cruise (eos80.plot).",
        epilog="A cast of scans is drawn as it is; --bin bins .cnv, .hex and CSV casts as "
               "seawater profile --bin does (a section needs binned casts). Flagged scans are "
               "grey and counted.")
    p.add_argument("casts", nargs="+", metavar="CAST",
                   help="CSV, .cnv or .hex casts (told apart by their content), or NetCDF "
                        "files of seawater profile or process (a cruise file gives its casts)")
    p.add_argument("--kind", choices=KINDS, default="summary",
                   help="the picture (default: summary; summary draws one cast, section two "
                        "or more)")
    p.add_argument("--output", required=True, metavar="FILE",
                   help="the picture: FILE.png, FILE.svg or FILE.pdf")
    p.add_argument("--xmlcon", metavar="FILE",
                   help="the calibration of .hex casts: the vendor's .xmlcon, or a .cnv "
                        "converted from the same instrument")
    p.add_argument("--bin", type=float, metavar="DBAR",
                   help="bin CSV, .cnv and .hex casts into bins of DBAR, as seawater profile "
                        "--bin DBAR")
    p.add_argument("--variable", action="append", metavar="NAME",
                   help="the variable of a section (default potential_temperature), or of "
                        "profile's panels (repeat it; default temperature, salinity, "
                        "sigma_theta and oxygen): a name in the casts, or temperature, "
                        "salinity, sigma_theta, potential_temperature, conductivity, oxygen")
    return p


def read(path, xmlcon):
    """The Datasets of one file, and whether it is NetCDF (known by its
    first bytes; else the cast as seawater reads it)."""
    import xarray as xr

    from . import _cast
    from .cast import _file_dataset, _warn

    try:
        with open(path, "rb") as f:
            start = f.read(8)
    except OSError as e:
        raise Refusal(f"{path}: {e.strerror}") from None
    if start.startswith(NETCDF):
        if xmlcon is not None:
            raise Refusal(f"{path}: --xmlcon is for raw Sea-Bird .hex files; this is NetCDF")
        try:
            with xr.open_dataset(path) as ds:
                return [ds.load()], True
        except (OSError, ValueError) as e:
            raise Refusal(f"{path}: not a NetCDF file xarray reads: {e}") from None
    options = {} if xmlcon is None else {"xmlcon": xmlcon}
    try:
        r = _cast.read(path, options, "command")
    except ValueError as e:
        raise Refusal(str(e)) from None
    _warn(r.get("notes", []))
    return [_file_dataset(path, r)], False


def main(argv=None):
    args = parser().parse_args(argv)
    name = "eos80-plot"

    def say(message, category=UserWarning, *rest, **kw):
        print(f"{name}: {message}", file=sys.stderr)

    warnings.showwarning = say
    suffix = os.path.splitext(args.output)[1].lower()
    try:
        if suffix not in FORMATS:
            raise Refusal(f"--output {args.output}: the picture is a .png, .svg or .pdf file")
        if args.bin is not None and not args.bin > 0:
            raise Refusal(f"--bin {args.bin:g}: the bin size is a number of dbar above 0")
        if args.variable and len(args.variable) > 1 and args.kind != "profile":
            raise Refusal(f"--variable: --kind {args.kind} draws one variable")
        if args.variable and args.kind in ("summary", "ts"):
            raise Refusal(f"--variable: --kind {args.kind} draws what it draws; the variables "
                          "are for profile and section")
        out = os.path.abspath(args.output)
        for path in args.casts + ([args.xmlcon] if args.xmlcon else []):
            if os.path.exists(path) and os.path.exists(out) and os.path.samefile(path, out):
                raise Refusal(f"--output {args.output} would replace the input {path}")
        import matplotlib

        matplotlib.use("Agg")
        from . import plot
        from .cast import profile

        casts = []
        for path in args.casts:
            datasets, netcdf = read(path, args.xmlcon)
            if args.bin is not None:
                if netcdf:
                    raise Refusal(f"{path}: --bin bins CSV, .cnv and .hex casts; a NetCDF file "
                                  "is binned by seawater profile --bin")
                datasets = [profile(ds, bin=args.bin) for ds in datasets]
            casts.extend(plot._casts(datasets, name))
        if args.kind == "summary":
            fig = plot.summary(casts if len(casts) > 1 else casts[0])
        elif args.kind == "profile":
            fig = plot.profile(casts, args.variable)
        elif args.kind == "ts":
            fig = plot.ts(casts)
        else:
            fig = plot.section(casts, args.variable[0] if args.variable else
                               "potential_temperature")
    except (Refusal, ValueError, TypeError) as e:
        print(f"{name}: {e}", file=sys.stderr)
        return 2
    # Written beside the destination and renamed once whole: a failed write
    # leaves no picture, and an old one as it was.
    directory = os.path.dirname(out)
    try:
        fd, scratch = tempfile.mkstemp(dir=directory, prefix=".eos80-plot-", suffix=suffix)
    except OSError as e:
        print(f"{name}: --output {args.output}: {e.strerror}", file=sys.stderr)
        return 1
    try:
        # As an ordinary new file is made: mkstemp's are private.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(scratch, 0o666 & ~umask)
        with os.fdopen(fd, "wb") as f:
            fig.savefig(f, format=FORMATS[suffix])
        os.replace(scratch, out)
    except OSError as e:
        os.unlink(scratch)
        print(f"{name}: --output {args.output}: cannot write: {e.strerror or e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
