! Time per element of the module's elemental density over a million
! elements: the call through the bind(C) interface to libseawater.
program fortran_loop
  use seawater
  use, intrinsic :: iso_c_binding, only: c_double
  implicit none
  integer, parameter :: n = 1048576, repeats = 20
  real(c_double), allocatable :: s(:), t(:), p(:), r(:)
  integer(8) :: start, finish, rate, best
  integer :: k
  allocate(s(n), t(n), p(n), r(n))
  call random_number(s)
  call random_number(t)
  call random_number(p)
  s = 42 * s
  t = -2 + 42 * t
  p = 10000 * p
  best = huge(best)
  do k = 1, repeats
    call system_clock(start, rate)
    r = density(s, t, p)
    call system_clock(finish)
    best = min(best, finish - start)
  end do
  print '(a, f8.2, a, f0.3)', 'fortran elemental density: ', 1d9 * best / rate / n, &
    ' ns/element; checksum ', sum(r) / n
end program fortran_loop
