import ctypes
import doctest
import warnings

import numpy as np
import pytest

import eos80

THREE = ["density", "densitySigma", "volume", "volumeAnomaly", "salinity", "conductivity",
         "specificHeat", "adiabaticTemperatureGradient", "soundVelocity"]
TWO = ["sal", "dsal", "fusionTemperature", "depth", "saturationO2"]


def grid():
    """Salinity/conductivity, temperature and pressure over and beyond the
    ocean's range, with the values that steer branches, NaN and infinities."""
    rng = np.random.default_rng(3)
    a = np.concatenate([rng.uniform(0, 80, 5000),
                        [0.0, -0.0, 0.02, 0.0200001, 0.021457, 35.0, 42.0, 150.0, -1.0,
                         np.nan, np.inf, -np.inf, 1e-310]])
    b = np.resize(np.concatenate([rng.uniform(-2, 40, 4000), [15.0, np.nan, -46.7]]), a.size)
    c = np.resize(np.concatenate([rng.uniform(-100, 10000, 3000), [0.0, -0.0, np.nan]]), a.size)
    return a, b, c


def same_bits(x, y):
    x, y = np.asarray(x), np.asarray(y)
    both_nan = np.isnan(x) & np.isnan(y)
    return bool(np.all(both_nan | (x.view(np.uint64) == y.view(np.uint64))))


@pytest.mark.parametrize("name", THREE + TWO)
def test_identical_to_the_c_library(clib, name):
    cfun = getattr(clib, name)
    arity = 3 if name in THREE else 2
    cfun.restype = ctypes.c_double
    cfun.argtypes = [ctypes.c_double] * arity
    args = grid()[:arity]
    expected = np.array([cfun(*map(float, v)) for v in zip(*args)])
    if name in ("salinity", "conductivity"):
        # A missing conductivity or salinity is NaN, not the C function's 0.
        expected[np.isnan(args[0])] = np.nan
    assert same_bits(getattr(eos80, name)(*args), expected)
    # Strided and in-place paths give the same bits as contiguous arrays.
    strided = [np.repeat(v, 2)[::2] for v in args]
    assert same_bits(getattr(eos80, name)(*strided), expected)
    inplace = args[0].copy()
    getattr(eos80, name)(inplace, *args[1:], out=inplace)
    assert same_bits(inplace, expected)


@pytest.mark.parametrize("name", ["polynome", "polynome_neg"])
def test_kernel_identical_to_the_c_library(clib, name):
    cfun = getattr(clib, name)
    cfun.restype = ctypes.c_double
    cfun.argtypes = [ctypes.c_double, ctypes.POINTER(ctypes.c_double), ctypes.c_int]
    x = np.array([2.0, -3.5, 0.0, 10.0, np.nan, 1e300])
    for coefficients in ([1.0, 2.0, 3.0], [21582.27, 3.359406, 5.03217e-05], [7.0],
                         list(np.linspace(-1, 1, 11))):
        table = (ctypes.c_double * len(coefficients))(*coefficients)
        expected = np.array([cfun(v, table, 8 * len(coefficients)) for v in x])
        assert same_bits(getattr(eos80, name)(x, coefficients), expected)


def test_kernel_gufunc_shapes_and_empty_table():
    assert eos80.polynome(2.0, [1.0, 2.0, 3.0]) == 17.0
    assert eos80.polynome_neg(2.0, [1.0, 2.0, 3.0]) == 2.75
    assert np.all(eos80.polynome(np.arange(4.0), []) == 0.0)
    tables = np.array([[1.0, 2.0, 3.0], [0.0, 1.0, 0.0]])
    x = np.array([[2.0], [3.0]])
    assert eos80.polynome(x, tables).tolist() == [[17.0, 2.0], [34.0, 3.0]]
    assert eos80.polynome(2.0, np.array([1.0, 2.0, 3.0, 4.0])[::2]) == 7.0  # strided table


def test_published_values_and_exact_ones():
    assert f"{eos80.density(35, 25, 10000):.10g}" == "1062.538172"
    assert eos80.density(0, 0, 0) == 999.842594
    assert eos80.soundVelocity(0, 0, 0) == 1402.388
    assert np.signbit(eos80.fusionTemperature(0, 0))
    assert eos80.salinity(0.021457, 15, 0) == 0.0


def test_broadcasting_and_dtypes():
    S = np.array([30, 35, 40], dtype=np.int64)
    T = np.array([[0.0], [10.0]], dtype=np.float32)
    out = eos80.density(S, T, 0)
    assert out.shape == (2, 3) and out.dtype == np.float64
    assert out[1, 1] == eos80.density(35.0, 10.0, 0.0)
    with pytest.raises(ValueError):
        eos80.density(np.zeros(3), np.zeros(4), 0.0)


def test_non_numeric_input_raises_type_error_naming_the_ufunc():
    with pytest.raises(TypeError, match="density"):
        eos80.density("35", 25, 0)
    with pytest.raises(TypeError, match="salinity"):
        eos80.salinity(np.array([object()]), 1, 2)
    with pytest.raises(TypeError, match="polynome"):
        eos80.polynome(1.0, ["a", "b"])


def test_nan_in_gives_nan_out():
    assert np.isnan(eos80.salinity(np.nan, 10, 0))
    assert np.isnan(eos80.conductivity(np.nan, 10, 0))
    assert eos80.salinity(0.0, 10, 0) == 0.0 and eos80.conductivity(0.0, 10, 0) == 0.0
    assert np.isnan(eos80.density(np.nan, 10, 0))
    assert np.isnan(eos80.soundVelocity(-1, 10, 0))
    assert not np.isnan(eos80.adiabaticTemperatureGradient(-1, 10, 100))


@pytest.mark.parametrize("name", eos80._UFUNCS + ["geopotentialAnomaly", "buoyancyFrequency"])
def test_docstrings_give_arguments_units_and_a_working_example(name):
    function = getattr(eos80, name)
    if name in eos80._UFUNCS:
        assert isinstance(function.ufunc, np.ufunc)
    doc = function.__doc__
    assert "Example" in doc or ">>>" in doc
    if name in THREE + TWO:
        assert "Parameters" in doc and "Returns" in doc
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner()
    for test in finder.find(doc, name, globs={"eos80": eos80}):
        runner.run(test)
    assert runner.failures == 0 and runner.tries >= 1


def test_empty_zero_dimensional_and_unsupported_inputs():
    assert eos80.density(np.empty(0), np.empty(0), np.empty(0)).shape == (0,)
    assert eos80.density(np.float64(35), 25, 0).shape == ()
    with pytest.raises(TypeError, match="density"):
        eos80.density(np.array([35 + 1j]), 25, 0)
    big = np.full((3, 1, 4), 35.0)
    assert eos80.soundVelocity(big, np.zeros((5, 1)), 0).shape == (3, 5, 4)


def test_missing_values_raise_no_warning():
    # NaN in is normal data; so is NaN out of a formula's own domain.
    a, b, c = grid()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for name in THREE:
            getattr(eos80, name)(a, b, c)
            getattr(eos80, name)(a[::2], b[::2], 0.0)  # strided, broadcast
        for name in TWO:
            getattr(eos80, name)(a, b)
        eos80.polynome(np.array([np.nan, 1.0]), [1.0, 2.0])
