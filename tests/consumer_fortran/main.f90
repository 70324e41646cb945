! Calls the module on scalars and arrays; stops with status 1 if a value is off.
program consumer
  use seawater
  use, intrinsic :: iso_c_binding, only: c_double
  implicit none
  real(c_double) :: rho, s(3), t(3), p(3), r(3), c(3) = [1.0d0, 2.0d0, 3.0d0]
  integer :: i
  rho = density(35.0d0, 25.0d0, 10000.0d0)
  if (abs(rho - 1062.538172d0) > 1d-6) stop 1
  if (abs(depth(10000.0d0, 30.0d0) - 9712.653072d0) > 1d-6) stop 1
  if (abs(salinity(42.914d0, 15.0d0, 1000.0d0) - 34.60924523d0) > 1d-7) stop 1
  if (polynome(2.0d0, c) /= 17.0d0 .or. polynome_neg(2.0d0, c) /= 2.75d0) stop 1
  s = [30.0d0, 35.0d0, 40.0d0]
  t = [0.0d0, 10.0d0, 20.0d0]
  p = 1000.0d0
  r = density(s, t, p)
  do i = 1, 3
    if (r(i) /= density(s(i), t(i), p(i))) stop 1
  end do
  print '(a, f12.6, a)', 'density(35, 25, 10000) = ', rho, ' kg/m^3'
end program consumer
