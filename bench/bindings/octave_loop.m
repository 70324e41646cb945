% Time per element of the Octave binding's density over a million elements.
n = 2^20;
rand ("seed", 1);
S = 42 * rand (n, 1); T = -2 + 42 * rand (n, 1); P = 10000 * rand (n, 1);
best = Inf;
for k = 1:20
  t0 = tic (); r = density (S, T, P); best = min (best, toc (t0));
end
printf ("octave density over arrays:      %8.2f ns/element; checksum %.3f\n", 1e9 * best / n, mean (r));
best = Inf;
for k = 1:3
  t0 = tic (); for i = 1:1000, density (S(i), T(i), P(i)); end; best = min (best, toc (t0));
end
printf ("octave density, one scalar call: %8.0f ns/call\n", 1e9 * best / 1000);
