"""eos80.process_files on a dask.distributed LocalCluster of N worker
processes (one thread each) against `seawater process --output-dir --jobs N`
on the same cores: CASTS names (hard links of one generated 24 Hz cast of
SCANS scans, examples/make_scan_cast.py), each reduced with --bin 1 into an
empty directory. The two are timed in turn (A B A B ..., PAIRS pairs, wall
clock, the cluster started before its runs and not timed); printed per N:
each one's median seconds and the median of the pairs' ratios
(process_files over the command: above 1, Python is slower).

    build/venv/bin/python bench/process_files.py [path/to/seawater]
        [--casts 200] [--scans 100000] [--workers 1,2,4,8] [--pairs 3]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import eos80

HERE = Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool", nargs="?", default="build/release/tools/seawater")
    parser.add_argument("--casts", type=int, default=200)
    parser.add_argument("--scans", type=int, default=100_000)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--pairs", type=int, default=3)
    args = parser.parse_args()
    from distributed import Client, LocalCluster

    scratch = Path(tempfile.mkdtemp(prefix="process-files-"))
    try:
        one = scratch / "cast.cnv"
        with open(one, "w") as f:
            subprocess.run([sys.executable, str(HERE.parent / "examples" / "make_scan_cast.py"),
                            "--rate", "24", "--scans", str(args.scans), "--deepest", "2000"],
                           stdout=f, check=True)
        (scratch / "in").mkdir()
        casts = []
        for i in range(args.casts):
            casts.append(scratch / "in" / f"c{i:05d}.cnv")
            os.link(one, casts[-1])
        out = scratch / "out"

        def command(n):
            shutil.rmtree(out, ignore_errors=True)
            start = time.perf_counter()
            subprocess.run([args.tool, "process", *map(str, casts), "--bin", "1", "--output-dir",
                            str(out), "--jobs", str(n)], check=True, capture_output=True)
            return time.perf_counter() - start

        def python(client):
            shutil.rmtree(out, ignore_errors=True)
            start = time.perf_counter()
            eos80.process_files(casts, output_dir=out, client=client, bin=1)
            return time.perf_counter() - start

        import warnings
        warnings.simplefilter("ignore")
        print(f"{args.casts} casts of {args.scans} scans, --bin 1, {args.pairs} pairs; "
              f"{os.cpu_count()} cores")
        for n in map(int, args.workers.split(",")):
            with LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                python(client)  # the workers' first import of eos80, untimed
                a, b = [], []
                for _ in range(args.pairs):
                    a.append(python(client))
                    b.append(command(n))
            ratios = [x / y for x, y in zip(a, b)]
            print(f"N={n}: process_files {statistics.median(a):.2f} s, seawater process --jobs {n} "
                  f"{statistics.median(b):.2f} s, ratio {statistics.median(ratios):.2f}",
                  flush=True)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
