include 'crd2f01.f90'
program convert               ! prints the F01.F05 of the F05 here, or why not
   use crd2f01
   use, intrinsic :: iso_fortran_env, only: error_unit
   character(len=:), allocatable :: f05, result, console, diagnostics
   character(len=200) :: why
   integer :: unit, size, status
   open (newunit=unit, file='F05', access='stream', action='read', iostat=status, iomsg=why)
   if (status == 0) inquire (unit, size=size)
   if (status == 0) allocate (character(len=size) :: f05)
   if (status == 0) read (unit, iostat=status, iomsg=why) f05
   if (status /= 0) write (error_unit, '(a)') 'F05: ' // trim(why)   ! not read: nothing converted
   if (status /= 0) stop 1, quiet=.true.
   call crd2f01_convert(f05, result, console, status, diagnostics)
   write (*, '(a)', advance='no') result // console            ! the table, or the reports
   write (error_unit, '(a)', advance='no') diagnostics          ! where and why
   if (status /= 0) stop status, quiet=.true.   ! crd2f01's own exit status
end program
