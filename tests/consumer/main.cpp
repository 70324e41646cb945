// The same header from C++: the declarations have C linkage.
#include <seawater.h>

#include <cmath>
#include <cstdio>

int main() {
  const double c = soundVelocity(35.0, 20.0, 0.0);
  std::printf("soundVelocity(35, 20, 0) = %.10g m/s\n", c);
  return std::fabs(c - 1521.461973) < 1e-6 ? 0 : 1;
}
