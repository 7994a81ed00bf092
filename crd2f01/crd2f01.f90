! crd2f01 from Fortran: the module crd2f01 over the C interface of
! libcrd2f01.so.0 (crd2f01/crd2f01.h), through iso_c_binding. Compiled by
! the program's own compiler, as its own source (a module file is the
! compiler's own format); the calls copy what the library gives into
! Fortran's own allocatable texts and arrays and free it again.
!
!     include 'crd2f01.f90'      ! or compile this file once and `use crd2f01`
!     ...
!     call crd2f01_convert(f05, result, console, status)
!
! Every call is safe from several threads at once and touches no file,
! environment variable or signal. The optional `stat` is 0, or ENOMEM when
! memory ran out (the results are then empty); without it, running out of
! memory stops the program, as an allocate without stat= does.
module crd2f01
   use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int, c_loc, c_null_char, c_null_ptr, c_ptr, &
                                          c_size_t, c_associated, c_f_pointer
   use, intrinsic :: iso_fortran_env, only: real64
   implicit none
   private
   public :: crd2f01_convert, crd2f01_write_f05, crd2f01_read_f05, crd2f01_read_table, crd2f01_version

   type, bind(c) :: conversion_c
      type(c_ptr) :: result
      integer(c_size_t) :: result_size
      type(c_ptr) :: console
      integer(c_size_t) :: console_size
      type(c_ptr) :: diagnostics
      integer(c_size_t) :: diagnostics_size
      integer(c_int) :: status
   end type

   type, bind(c) :: molecule_c
      integer(c_size_t) :: count
      type(c_ptr) :: numbers, positions, neq, error
   end type

   type, bind(c) :: written_c
      type(c_ptr) :: bytes
      integer(c_size_t) :: size
      type(c_ptr) :: error
   end type

   type, bind(c) :: options_c
      type(c_ptr) :: header(4)
      integer(c_int) :: crlf
   end type

   interface
      integer(c_int) function convert_c(f05, size, out) bind(c, name='crd2f01_convert')
         import :: c_char, c_int, c_size_t, conversion_c
         character(kind=c_char), intent(in) :: f05(*)
         integer(c_size_t), value :: size
         type(conversion_c), intent(out) :: out
      end function
      subroutine conversion_free_c(conversion) bind(c, name='crd2f01_conversion_free')
         import :: conversion_c
         type(conversion_c), intent(inout) :: conversion
      end subroutine
      type(c_ptr) function version_c() bind(c, name='crd2f01_version')
         import :: c_ptr
      end function
      integer(c_int) function read_table_c(f01, size, out) bind(c, name='crd2f01_read_table')
         import :: c_char, c_int, c_size_t, molecule_c
         character(kind=c_char), intent(in) :: f01(*)
         integer(c_size_t), value :: size
         type(molecule_c), intent(out) :: out
      end function
      integer(c_int) function read_f05_c(f05, size, out) bind(c, name='crd2f01_read_f05')
         import :: c_char, c_int, c_size_t, molecule_c
         character(kind=c_char), intent(in) :: f05(*)
         integer(c_size_t), value :: size
         type(molecule_c), intent(out) :: out
      end function
      subroutine molecule_free_c(molecule) bind(c, name='crd2f01_molecule_free')
         import :: molecule_c
         type(molecule_c), intent(inout) :: molecule
      end subroutine
      integer(c_int) function write_f05_c(count, numbers, positions, neq, options, out) &
         bind(c, name='crd2f01_write_f05')
         import :: c_int, c_ptr, c_size_t, options_c, written_c
         integer(c_size_t), value :: count
         type(c_ptr), value :: numbers, positions, neq
         type(options_c), intent(in) :: options
         type(written_c), intent(out) :: out
      end function
      subroutine written_free_c(written) bind(c, name='crd2f01_written_free')
         import :: written_c
         type(written_c), intent(inout) :: written
      end subroutine
      integer(c_size_t) function strlen(text) bind(c, name='strlen')
         import :: c_ptr, c_size_t
         type(c_ptr), value :: text
      end function
   end interface

contains

   ! The run `crd2f01` makes of a file F05 holding the bytes `f05` into a
   ! new F01.F05: `result` (F01.F05's bytes; empty when none was written),
   ! `console` (standard output: messages and failure reports, CR LF),
   ! `status` (the exit status, 0 or 1) and, if asked, `diagnostics` (the
   ! standard-error lines, each ending with a line feed).
   subroutine crd2f01_convert(f05, result, console, status, diagnostics, stat)
      character(len=*), intent(in) :: f05
      character(len=:), allocatable, intent(out) :: result, console
      integer, intent(out) :: status
      character(len=:), allocatable, intent(out), optional :: diagnostics
      integer, intent(out), optional :: stat
      type(conversion_c) :: run
      integer(c_int) :: failed

      failed = convert_c(f05, len(f05, kind=c_size_t), run)
      result = text_of(run%result, run%result_size)
      console = text_of(run%console, run%console_size)
      if (present(diagnostics)) diagnostics = text_of(run%diagnostics, run%diagnostics_size)
      status = int(run%status)
      call conversion_free_c(run)
      call settle(failed, stat, 'crd2f01_convert')
   end subroutine

   ! The library's version, as `crd2f01 --version` shows it.
   function crd2f01_version() result(version)
      character(len=:), allocatable :: version
      type(c_ptr) :: text

      text = version_c()
      version = text_of(text, strlen(text))
   end function

   ! The F05 whose conversion gives back each coordinate at five decimals,
   ! as xyz2f05 writes it, of the atoms `numbers` at `positions(:, k)` (x,
   ! y, z in angstrom) with `neq` (absent: 1, 2, 3, ...), the `header`
   ! records (up to four, trailing blanks dropped) and CR LF line ends if
   ! `crlf`; or, with `f05` empty, why not in `error` (empty when written).
   subroutine crd2f01_write_f05(numbers, positions, f05, error, neq, header, crlf, stat)
      integer, intent(in) :: numbers(:)
      real(real64), intent(in) :: positions(:, :)
      character(len=:), allocatable, intent(out) :: f05, error
      integer, intent(in), optional :: neq(:)
      character(len=*), intent(in), optional :: header(:)
      logical, intent(in), optional :: crlf
      integer, intent(out), optional :: stat
      integer(c_int), allocatable, target :: numbers_c(:), neq_c(:)
      real(c_double), allocatable, target :: positions_c(:, :)
      character(kind=c_char), allocatable, target :: records(:)
      type(options_c) :: options
      type(written_c) :: written
      type(c_ptr) :: neq_given
      integer(c_int) :: failed
      integer :: k, i, start

      f05 = ''
      error = ''
      if (present(stat)) stat = 0
      if (size(positions, 1) /= 3) then
         error = 'positions: ' // decimal(size(positions, 1)) // ' values an atom, not x, y, z'
         return
      end if
      if (size(positions, 2) /= size(numbers)) then
         error = 'the atoms'' arrays differ in length: ' // decimal(size(numbers)) // ' atomic numbers, ' // &
                 decimal(size(positions, 2)) // ' positions'
         return
      end if
      if (present(neq)) then
         if (size(neq) /= size(numbers)) then
            error = 'the atoms'' arrays differ in length: ' // decimal(size(numbers)) // ' atomic numbers, ' // &
                    decimal(size(neq)) // ' NEQ'
            return
         end if
      end if
      ! One element more than the atoms, so that an empty molecule's arrays
      ! still have an address to give.
      allocate (numbers_c(size(numbers) + 1), positions_c(3, size(numbers) + 1), neq_c(size(numbers) + 1))
      numbers_c(:size(numbers)) = int(numbers, c_int)
      positions_c(:, :size(numbers)) = real(positions, c_double)
      neq_given = c_null_ptr
      if (present(neq)) then
         neq_c(:size(numbers)) = int(neq, c_int)
         neq_given = c_loc(neq_c)
      end if
      options%header = c_null_ptr
      options%crlf = 0
      if (present(crlf)) then
         if (crlf) options%crlf = 1
      end if
      if (present(header)) then
         ! The records one after the other, each ended by a NUL.
         allocate (records((len(header) + 1) * min(size(header), 4)))
         do k = 1, min(size(header), 4)
            start = (k - 1) * (len(header) + 1)
            do i = 1, len_trim(header(k))
               records(start + i) = header(k)(i:i)
            end do
            records(start + len_trim(header(k)) + 1) = c_null_char
            options%header(k) = c_loc(records(start + 1))
         end do
      end if
      failed = write_f05_c(size(numbers, kind=c_size_t), c_loc(numbers_c), c_loc(positions_c), neq_given, &
                           options, written)
      f05 = text_of(written%bytes, written%size)
      if (c_associated(written%error)) error = text_of(written%error, strlen(written%error))
      call written_free_c(written)
      call settle(failed, stat, 'crd2f01_write_f05')
   end subroutine

   ! The atoms of an F01.F05 table: `numbers`, `positions(:, k)` (x, y, z in
   ! angstrom) and `neq`; or none, and why in `error` (empty when read).
   subroutine crd2f01_read_table(f01, numbers, positions, neq, error, stat)
      character(len=*), intent(in) :: f01
      integer, allocatable, intent(out) :: numbers(:), neq(:)
      real(real64), allocatable, intent(out) :: positions(:, :)
      character(len=:), allocatable, intent(out) :: error
      integer, intent(out), optional :: stat
      type(molecule_c) :: read
      integer(c_int) :: failed

      failed = read_table_c(f01, len(f01, kind=c_size_t), read)
      call take(read, numbers, positions, neq, error)
      call settle(failed, stat, 'crd2f01_read_table')
   end subroutine

   ! The atoms of an F05 as crd2f01 converts them (each coordinate the
   ! value of the text it writes), as crd2f01_read_table gives them.
   subroutine crd2f01_read_f05(f05, numbers, positions, neq, error, stat)
      character(len=*), intent(in) :: f05
      integer, allocatable, intent(out) :: numbers(:), neq(:)
      real(real64), allocatable, intent(out) :: positions(:, :)
      character(len=:), allocatable, intent(out) :: error
      integer, intent(out), optional :: stat
      type(molecule_c) :: read
      integer(c_int) :: failed

      failed = read_f05_c(f05, len(f05, kind=c_size_t), read)
      call take(read, numbers, positions, neq, error)
      call settle(failed, stat, 'crd2f01_read_f05')
   end subroutine

   ! A molecule the library read, copied into Fortran's arrays and freed.
   subroutine take(read, numbers, positions, neq, error)
      type(molecule_c), intent(inout) :: read
      integer, allocatable, intent(out) :: numbers(:), neq(:)
      real(real64), allocatable, intent(out) :: positions(:, :)
      character(len=:), allocatable, intent(out) :: error
      integer(c_int), pointer :: numbers_c(:), neq_c(:)
      real(c_double), pointer :: positions_c(:, :)
      integer :: count

      count = int(read%count)
      allocate (numbers(count), neq(count), positions(3, count))
      if (count > 0) then
         call c_f_pointer(read%numbers, numbers_c, [count])
         call c_f_pointer(read%neq, neq_c, [count])
         call c_f_pointer(read%positions, positions_c, [3, count])
         numbers = int(numbers_c)
         neq = int(neq_c)
         positions = real(positions_c, real64)
      end if
      error = ''
      if (c_associated(read%error)) error = text_of(read%error, strlen(read%error))
      call molecule_free_c(read)
   end subroutine

   ! The `size` bytes at `bytes` as a Fortran text.
   function text_of(bytes, size) result(text)
      type(c_ptr), intent(in) :: bytes
      integer(c_size_t), intent(in) :: size
      character(len=:), allocatable :: text
      character(kind=c_char), pointer :: chars(:)
      integer(c_size_t) :: k

      allocate (character(len=size) :: text)
      if (size > 0) then
         call c_f_pointer(bytes, chars, [size])
         do k = 1, size
            text(k:k) = chars(k)
         end do
      end if
   end function

   function decimal(value) result(text)
      integer, intent(in) :: value
      character(len=:), allocatable :: text
      character(len=24) :: buffer

      write (buffer, '(i0)') value
      text = trim(buffer)
   end function

   ! A call's own failure (out of memory) into `stat`, or, without it, the
   ! end of the program.
   subroutine settle(failed, stat, call)
      integer(c_int), intent(in) :: failed
      integer, intent(out), optional :: stat
      character(len=*), intent(in) :: call

      if (present(stat)) then
         stat = int(failed)
      else if (failed /= 0) then
         error stop call // ': out of memory'
      end if
   end subroutine
end module crd2f01
