/* Time per element of a plain C loop calling the exported density over a
 * million elements, the reference for the bindings' overhead. */
#include <seawater.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { N = 1048576, REPEATS = 20 };

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

int main(void) {
  double *s = malloc(N * sizeof *s), *t = malloc(N * sizeof *t), *p = malloc(N * sizeof *p);
  double *r = malloc(N * sizeof *r), best = 1e30, sum = 0;
  srand(1);
  for (int i = 0; i < N; ++i) {
    s[i] = 42.0 * rand() / RAND_MAX;
    t[i] = -2.0 + 42.0 * rand() / RAND_MAX;
    p[i] = 10000.0 * rand() / RAND_MAX;
  }
  for (int k = 0; k < REPEATS; ++k) {
    const double start = now();
    for (int i = 0; i < N; ++i) r[i] = density(s[i], t[i], p[i]);
    const double took = now() - start;
    if (took < best) best = took;
  }
  for (int i = 0; i < N; ++i) sum += r[i];
  printf("C loop over the exported density: %8.2f ns/element; checksum %.3f\n", 1e9 * best / N,
         sum / N);
  free(s), free(t), free(p), free(r);
  return 0;
}
