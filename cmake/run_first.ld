/* The code a run executes, first and together: glibc's start-up and exit,
   the calls a conversion makes and the program's own code, 185 KB of the
   760 KB of text, three windows of 64 KB. A static program's text is mapped
   in as it is first executed, 64 KB around each page that faults (the
   kernel's fault-around), and every page so mapped is unmapped again at the
   exit (about 5 us a window here). glibc's start-up alone, its functions
   spread over its 650 KB, faulted in ten such windows, and a 999-atom run
   in eleven. The program's members that only a failing or unusual run
   needs stay out, and so do the functions of the others that the compiler
   put in .text.unlikely (those marked cold, and the cold parts it split
   off), so that the rest fits three windows; an archive member
   missing here, or named otherwise by another glibc, only stays where it
   was in .text.

   The list was made from a run: `perf record -e page-faults -d` of a
   999-atom conversion, each faulting address's archive member looked up
   in the link map (-Wl,-Map), until no fault of the run lay outside this
   section; the string functions with their x86-64 variants (evex, avx2,
   baseline), since glibc picks one by the processor. Used by
   crd2f01_link_statically for native x86-64 builds (CMakeLists.txt). */
SECTIONS
{
  .text.run_first :
  {
    *crt1.o(.text .text.*)
    *crtbeginT.o(.text .text.*)
    *main.cpp.o(.text .text.*)
    *libc.a:_exit.o(.text .text.*)
    *libc.a:brk.o(.text .text.*)
    *libc.a:bsd-_setjmp.o(.text .text.*)
    *libc.a:close.o(.text .text.*)
    *libc.a:ctype-info.o(.text .text.*)
    *libc.a:cxa_atexit.o(.text .text.*)
    *libc.a:dl-debug.o(.text .text.*)
    *libc.a:dl-early_allocate.o(.text .text.*)
    *libc.a:dl-find_object.o(.text .text.*)
    *libc.a:dl-load.o(.text .text.*)
    *libc.a:dl-lookup.o(.text .text.*)
    *libc.a:dl-object.o(.text .text.*)
    *libc.a:dl-origin.o(.text .text.*)
    *libc.a:dl-reloc.o(.text .text.*)
    *libc.a:dl-setup_hash.o(.text .text.*)
    *libc.a:dl-support.o(.text .text.*)
    *libc.a:dl-tls.o(.text .text.*)
    *libc.a:dl-tls_init_tp.o(.text .text.*)
    *libc.a:dl-tunables.o(.text .text.*)
    *libc.a:elision-conf.o(.text .text.*)
    *libc.a:errno-loc.o(.text .text.*)
    *libc.a:faccessat.o(.text .text.*)
    *libc.a:fcntl64.o(.text .text.*)
    *libc.a:fcntl_nocancel.o(.text .text.*)
    *libc.a:flock.o(.text .text.*)
    *libc.a:fstat64.o(.text .text.*)
    *libc.a:fstatat64.o(.text .text.*)
    *libc.a:ftruncate64.o(.text .text.*)
    *libc.a:getenv.o(.text .text.*)
    *libc.a:getrandom.o(.text .text.*)
    *libc.a:getrlimit64.o(.text .text.*)
    *libc.a:init-first.o(.text .text.*)
    *libc.a:init-misc.o(.text .text.*)
    *libc.a:libc-start.o(.text .text.*)
    *libc.a:libc-tls.o(.text .text.*)
    *libc.a:libc_early_init.o(.text .text.*)
    *libc.a:libc_sigaction.o(.text .text.*)
    *libc.a:lseek64.o(.text .text.*)
    *libc.a:malloc.o(.text .text.*)
    *libc.a:memchr-avx2.o(.text .text.*)
    *libc.a:memchr-evex.o(.text .text.*)
    *libc.a:memchr.o(.text .text.*)
    *libc.a:memcmp-avx2-movbe.o(.text .text.*)
    *libc.a:memcmp-evex-movbe.o(.text .text.*)
    *libc.a:memcmp.o(.text .text.*)
    *libc.a:memcpy.o(.text .text.*)
    *libc.a:memmove-avx-unaligned-erms.o(.text .text.*)
    *libc.a:memmove-avx512-unaligned-erms.o(.text .text.*)
    *libc.a:memmove-evex-unaligned-erms.o(.text .text.*)
    *libc.a:memmove.o(.text .text.*)
    *libc.a:mempcpy.o(.text .text.*)
    *libc.a:memset-avx2-unaligned-erms.o(.text .text.*)
    *libc.a:memset-avx512-unaligned-erms.o(.text .text.*)
    *libc.a:memset-evex-unaligned-erms.o(.text .text.*)
    *libc.a:memset.o(.text .text.*)
    *libc.a:mprotect.o(.text .text.*)
    *libc.a:openat64.o(.text .text.*)
    *libc.a:pthread_mutex_conf.o(.text .text.*)
    *libc.a:pthread_mutex_lock.o(.text .text.*)
    *libc.a:pthread_mutex_unlock.o(.text .text.*)
    *libc.a:rawmemchr.o(.text .text.*)
    *libc.a:read.o(.text .text.*)
    *libc.a:sbrk.o(.text .text.*)
    *libc.a:setjmp.o(.text .text.*)
    *libc.a:sigaction.o(.text .text.*)
    *libc.a:sigaddset.o(.text .text.*)
    *libc.a:sigempty.o(.text .text.*)
    *libc.a:sigjmp.o(.text .text.*)
    *libc.a:signal.o(.text .text.*)
    *libc.a:stat64.o(.text .text.*)
    *libc.a:stpcpy.o(.text .text.*)
    *libc.a:strcasecmp_l.o(.text .text.*)
    *libc.a:strchr-avx2.o(.text .text.*)
    *libc.a:strchr-evex.o(.text .text.*)
    *libc.a:strchr.o(.text .text.*)
    *libc.a:strchrnul.o(.text .text.*)
    *libc.a:strcmp-avx2.o(.text .text.*)
    *libc.a:strcmp-evex.o(.text .text.*)
    *libc.a:strcmp.o(.text .text.*)
    *libc.a:strcpy.o(.text .text.*)
    *libc.a:strcspn-sse4.o(.text .text.*)
    *libc.a:strcspn.o(.text .text.*)
    *libc.a:strdup.o(.text .text.*)
    *libc.a:strlen-avx2.o(.text .text.*)
    *libc.a:strlen-evex.o(.text .text.*)
    *libc.a:strlen.o(.text .text.*)
    *libc.a:strncmp-avx2.o(.text .text.*)
    *libc.a:strncmp-evex.o(.text .text.*)
    *libc.a:strncmp.o(.text .text.*)
    *libc.a:strnlen.o(.text .text.*)
    *libc.a:strrchr-avx2.o(.text .text.*)
    *libc.a:strrchr-evex.o(.text .text.*)
    *libc.a:strrchr.o(.text .text.*)
    *libc.a:strsep.o(.text .text.*)
    *libc.a:strspn.o(.text .text.*)
    *libc.a:strstr.o(.text .text.*)
    *libc.a:wcslen.o(.text .text.*)
    *libc.a:wcsnlen.o(.text .text.*)
    *libc.a:wmemchr.o(.text .text.*)
    *libc.a:wmemset.o(.text .text.*)
    *libc.a:write.o(.text .text.*)
    *libgcc.a:_udivdi3.o(.text .text.*)
    *libgcc_eh.a:unwind-dw2-fde-dip.o(.text .text.*)
    *libstdc++.a:eh_alloc.o(.text .text.*)
    *libstdc++.a:guard.o(.text .text.*)
    *libcrd2f01_*.a:*(EXCLUDE_FILE(*file_kind.cpp.o *diagnostic.cpp.o *spool.cpp.o *field_reader.cpp.o) .text
                       EXCLUDE_FILE(*file_kind.cpp.o *diagnostic.cpp.o *spool.cpp.o *field_reader.cpp.o) .text.[!u]*)
  }
}
INSERT BEFORE .text;

/* The constants a run reads, together after the others: its own tables
   and strings, and those of glibc's start-up (found the same way), so that
   the run faults in two windows of them, not three. */
SECTIONS
{
  .rodata.run_first :
  {
    *libc.a:C-measurement.o(.rodata .rodata.*)
    *libc.a:C-time.o(.rodata .rodata.*)
    *libc.a:dcigettext.o(.rodata .rodata.*)
    *libc.a:dl-load.o(.rodata .rodata.*)
    *libc.a:dl-origin.o(.rodata .rodata.*)
    *libc.a:dl-support.o(.rodata .rodata.*)
    *libc.a:libc-start.o(.rodata .rodata.*)
    *libgcc_eh.a:unwind-dw2-fde-dip.o(.rodata .rodata.*)
    *libcrd2f01_*.a:*(.rodata .rodata.*)
  }
}
INSERT AFTER .rodata;
