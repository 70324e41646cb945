"""xarray keeps dimensions and coordinates; dask stays lazy and computes per
chunk, on a cluster of worker processes too."""
import numpy as np
import pytest

import eos80

xr = pytest.importorskip("xarray")
da = pytest.importorskip("dask.array")


def cast_dataset():
    pressure = np.linspace(0, 5000, 51)
    station = np.arange(4)
    temperature = 2 + 20 * np.exp(-pressure / 800)[:, None] + 0.1 * station
    conductivity = eos80.conductivity(35.0, temperature, pressure[:, None])
    return xr.Dataset(
        {"temperature": (("pressure", "station"), temperature),
         "conductivity": (("pressure", "station"), conductivity)},
        coords={"pressure": pressure, "station": station})


def test_xarray_keeps_dimensions_and_coordinates():
    ds = cast_dataset()
    s = eos80.salinity(ds.conductivity, ds.temperature, ds.pressure)
    assert isinstance(s, xr.DataArray)
    assert s.dims == ("pressure", "station")
    assert np.array_equal(s.pressure, ds.pressure) and np.array_equal(s.station, ds.station)
    np.testing.assert_allclose(s, 35.0, atol=1e-4)
    rho = eos80.density(s, ds.temperature, ds.pressure)
    assert rho.dims == ("pressure", "station")


def test_dask_stays_lazy_and_matches_numpy():
    rng = np.random.default_rng(0)
    C, T, P = rng.uniform(20, 60, 100_000), rng.uniform(-2, 30, 100_000), rng.uniform(0, 6000, 100_000)
    dC, dT, dP = (da.from_array(v, chunks=10_000) for v in (C, T, P))
    lazy = eos80.salinity(dC, dT, dP)
    assert isinstance(lazy, da.Array) and lazy.chunks == dC.chunks
    assert np.array_equal(lazy.compute(), eos80.salinity(C, T, P), equal_nan=True)


def test_distributed_cluster_of_worker_processes():
    distributed = pytest.importorskip("distributed")
    n = 3_000_000
    rng = np.random.default_rng(1)
    C, T, P = rng.uniform(0, 70, n), rng.uniform(-2, 40, n), rng.uniform(0, 10000, n)
    expected_s = eos80.salinity(C, T, P)
    expected_rho = eos80.density(expected_s, T, P)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        dC, dT, dP = (da.from_array(v, chunks=250_000) for v in (C, T, P))
        s = eos80.salinity(dC, dT, dP)
        rho = eos80.density(s, dT, dP)
        got_s, got_rho = client.compute([s, rho], sync=True)
    assert np.array_equal(got_s, expected_s, equal_nan=True)
    assert np.array_equal(got_rho, expected_rho, equal_nan=True)
