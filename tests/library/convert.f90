! tests/library/convert.c in Fortran, on the module crd2f01 as installed,
! built as README says, printing the same.
!   convert F05 RESULT   converts the file F05 as crd2f01 does
!   convert              a molecule written, converted, read back, refused
include 'crd2f01.f90'

program convert
   use crd2f01
   use, intrinsic :: iso_fortran_env, only: output_unit, error_unit, real64
   use, intrinsic :: iso_c_binding, only: c_int
   implicit none
   interface
      subroutine exit_c(status) bind(c, name='exit')
         import :: c_int
         integer(c_int), value :: status
      end subroutine
   end interface
   character(len=4096) :: source, result_name

   if (command_argument_count() == 2) then
      call get_command_argument(1, source)
      call get_command_argument(2, result_name)
      call convert_file(trim(source), trim(result_name))
   else
      call molecules()
   end if

contains

   function contents(name) result(bytes)
      character(len=*), intent(in) :: name
      character(len=:), allocatable :: bytes
      integer :: unit, size

      open (newunit=unit, file=name, access='stream', form='unformatted', action='read', status='old')
      inquire (unit=unit, size=size)
      allocate (character(len=size) :: bytes)
      if (size > 0) read (unit) bytes
      close (unit)
   end function

   subroutine convert_file(source, result_name)
      character(len=*), intent(in) :: source, result_name
      character(len=:), allocatable :: result, console, diagnostics
      integer :: status, unit

      call crd2f01_convert(contents(source), result, console, status, diagnostics)
      open (newunit=unit, file=result_name, access='stream', form='unformatted', action='write', &
            status='replace')
      write (unit) result
      close (unit)
      write (output_unit, '(a)', advance='no') console
      write (error_unit, '(a)', advance='no') diagnostics
      flush (output_unit)
      flush (error_unit)
      call exit_c(int(status, c_int))
   end subroutine

   subroutine molecules()
      integer, parameter :: numbers(3) = [8, 1, 1], too_big(3) = [8, 1000, 1]
      real(real64), parameter :: positions(3, 3) = reshape([0.0_real64, 0.0_real64, 0.11926_real64, &
                                                            0.0_real64, 0.76324_real64, -0.47705_real64, &
                                                            0.0_real64, -0.76324_real64, -0.47705_real64], [3, 3])
      character(len=:), allocatable :: f05, error, result, console
      integer, allocatable :: read_numbers(:), neq(:)
      real(real64), allocatable :: read_positions(:, :)
      integer :: status, k
      character(len=5) :: header(1) = ['water']

      print '(a, a)', 'version ', crd2f01_version()
      call crd2f01_write_f05(numbers, positions, f05, error, header=header, crlf=.true.)
      if (error == '') error = 'none'
      print '(a, i0, a, a)', 'F05 of ', len(f05), ' bytes, error ', error
      call crd2f01_read_f05(f05, read_numbers, read_positions, neq, error)
      print '(a, i0, a, i0, a, f8.5)', 'F05 of ', size(read_numbers), ' atoms, the last ', read_numbers(3), &
         ' at z ', read_positions(3, 3)
      call crd2f01_convert(f05, result, console, status)
      print '(a, i0, a, i0, a, i0, a)', 'status ', status, ', console of ', len(console), ' bytes, table of ', &
         len(result), ' bytes'
      call crd2f01_read_table(result, read_numbers, read_positions, neq, error)
      do k = 1, size(read_numbers)
         print '(i0, 1x, i0, 3f9.5)', read_numbers(k), neq(k), read_positions(:, k)
      end do

      call crd2f01_write_f05(too_big, positions, f05, error)
      print '(a, a, a, i0, a)', 'refused: ', error, ' (', len(f05), ' bytes)'
      call crd2f01_read_table('not a table' // achar(10), read_numbers, read_positions, neq, error)
      print '(a, a, a, i0, a)', 'refused: ', error, ' (', size(read_numbers), ' atoms)'
   end subroutine
end program
