% The Octave binding: check values to ten digits, broadcasting and shapes,
% NaN in and out, and each error with its identifier.
%   octave-cli --eval "addpath ('BUILD/bindings/octave'); run ('test_seawater.m')"
1;

global failures
failures = 0;

function expect (ok, what)
  global failures
  if (! ok)
    failures += 1;
    printf ("FAILED: %s\n", what);
  end
end

function close_to (got, want, rel, what)
  expect (all (abs (got(:) - want(:)) <= rel * abs (want(:))), ...
          sprintf ("%s: got %.12g, want %.12g", what, got(1), want(1)));
end

function fails_with (id, f, what)
  try
    f ();
    expect (false, [what ": no error"]);
  catch err
    expect (strcmp (err.identifier, id), [what ": " err.identifier ": " err.message]);
  end
end

% Published check values, to ten significant digits.
close_to (density (35, 25, 10000), 1062.538172, 5e-10, "density");
close_to (densitySigma (35, 25, 10000), 62.53816982, 5e-10, "densitySigma");
close_to (volume (35, 25, 10000), 9.411426879e-04, 5e-10, "volume");
close_to (volumeAnomaly (35, 25, 10000), 7.399560185e-06, 5e-10, "volumeAnomaly");
close_to (sal (0.5, 10), 7.632936957, 5e-10, "sal");
close_to (dsal (1.2, 5), 101.6490127, 5e-10, "dsal");
close_to (salinity (42.914, 15, 1000), 34.60924523, 5e-10, "salinity");
close_to (conductivity (35, 15, 1000), 43.34608768, 5e-10, "conductivity");
close_to (specificHeat (35, 25, 1000), 3975.796182, 5e-10, "specificHeat");
close_to (fusionTemperature (35, 1000), -2.675301341, 5e-10, "fusionTemperature");
close_to (adiabaticTemperatureGradient (35, 25, 1000), 2.228395306e-04, 5e-10, "gradient");
close_to (depth (10000, 30), 9712.653072, 5e-10, "depth");
close_to (soundVelocity (35, 10, 1000), 1506.338153, 5e-10, "soundVelocity");
close_to (saturationO2 (35, 20), 225.5363503, 5e-10, "saturationO2");
close_to (potentialTemperature (40, 40, 10000, 0), 36.89073, 1.5e-7, "potentialTemperature");
expect (potentialDensity (35, 10, 0, 0) == density (35, 10, 0), "potentialDensity at its own pressure");
expect (polynome (2, [1 2 3]) == 17 && polynome_neg (2, [1 2 3]) == 2.75, "kernel");
expect (polynome (2, []) == 0, "empty table");

% Broadcasting: scalars stand for every element; the result has the shape.
S = [30 35; 40 0];
r = density (S, 10, 0);
expect (isequal (size (r), [2 2]) && r(1, 2) == density (35, 10, 0), "broadcast a matrix");
c = soundVelocity ([30; 35; 40], [1; 2; 3], 1000);
expect (isequal (size (c), [3 1]) && c(3) == soundVelocity (40, 3, 1000), "column");
expect (isequal (polynome ([1 2; 3 4], [0 1]), [1 2; 3 4]), "kernel over a matrix");
expect (isempty (density (zeros (0, 3), 1, 2)), "empty");

% NaN in, NaN out, salinity and conductivity included.
expect (isnan (density (NaN, 10, 0)) && isnan (salinity (NaN, 10, 0)) ...
        && isnan (conductivity (NaN, 10, 0)), "NaN");
expect (salinity (0, 10, 0) == 0, "below the threshold");

% Errors, never a crash.
id = "seawater:badArgument";
fails_with (id, @() density (1, 2), "too few arguments");
fails_with (id, @() density (1, 2, 3, 4), "too many arguments");
fails_with (id, @() density (int32 (1), 2, 3), "an integer");
fails_with (id, @() density (single (1), 2, 3), "single");
fails_with (id, @() density (1 + 2i, 2, 3), "complex");
fails_with (id, @() density ("35", 2, 3), "text");
fails_with (id, @() density ([1 2], [1 2 3], 0), "sizes");
fails_with (id, @() polynome (2, {1, 2}), "a cell of coefficients");
fails_with (id, @() seawater_mex ("nothing", 1), "no such function");

% Help gives the arguments with their units and the result.
h = evalc ("help density");
expect (! isempty (strfind (h, "sea pressure, dbar")) && ! isempty (strfind (h, "kg/m^3")), "help");

if (failures > 0)
  printf ("%d checks failed\n", failures);
  exit (1);
end
printf ("octave binding: all checks passed\n");
