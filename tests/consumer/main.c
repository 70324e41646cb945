/* Prints properties of standard seawater; exits non-zero if a value is off. */
#include <math.h>
#include <seawater.h>
#include <stdio.h>

int main(void) {
  const double rho = density(35.0, 25.0, 10000.0);
  const double s = salinity(42.914, 15.0, 0.0);
  printf("seawater %s: density(35, 25, 10000) = %.10g kg/m^3, salinity(42.914, 15, 0) = %.10g\n",
         SEAWATER_VERSION_STRING, rho, s);
  return (fabs(rho - 1062.538172) < 1e-6 && fabs(s - 34.99999992) < 1e-7) ? 0 : 1;
}
