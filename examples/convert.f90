include 'crd2f01.f90'
program convert               ! prints the F01.F05 of the F05 here, or why not
   use crd2f01
   character(len=:), allocatable :: f05, result, console
   integer :: unit, size, status
   open (newunit=unit, file='F05', access='stream', action='read')
   inquire (unit, size=size)
   allocate (character(len=size) :: f05)
   read (unit) f05
   call crd2f01_convert(f05, result, console, status)
   write (*, '(a)', advance='no') result // console
   if (status /= 0) stop status, quiet=.true.   ! crd2f01's own exit status
end program
