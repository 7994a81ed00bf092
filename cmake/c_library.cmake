# The C interface as installed: libcrd2f01.so.0 in the runtime package
# libcrd2f01-0, as Debian's library policy has it (the library under its
# soname, its shlibs and symbols files, the ldconfig trigger), and in
# libcrd2f01-dev its link libcrd2f01.so, the header crd2f01/crd2f01.h, the
# Fortran module's source, the CMake target crd2f01::c and the pkg-config
# file crd2f01.pc, which serves C, Fortran and C++ alike.
set_target_properties(crd2f01_c PROPERTIES EXPORT_NAME c)
target_include_directories(crd2f01_c INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/crd2f01/fortran>)
install(TARGETS crd2f01_c EXPORT crd2f01Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        # A shared library is not a program.
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/crd2f01/crd2f01.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/crd2f01
        COMPONENT development)
# Fortran's module files are each compiler's own, so the module goes as its
# source, in a folder of its own that the .pc file's -I names for a
# program's `include 'crd2f01.f90'`.
install(FILES ${PROJECT_SOURCE_DIR}/crd2f01/crd2f01.f90 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/crd2f01/fortran
        COMPONENT development)

# crd2f01.pc: libcrd2f01.so for C and Fortran, linked only where a program
# calls it (--as-needed), then the C++ static libraries, each before those
# it uses, for a C++ program of crd2f01/crd2f01.hpp. A C or Fortran program
# takes nothing from the archives, a C++ one nothing from the shared
# library. The prefix is the installation's own (/usr in the packages),
# known only when installing.
set(static_libraries)
foreach(layer library interchange conversion formats records numbers platform)
    string(APPEND static_libraries " -lcrd2f01_${layer}")
endforeach()
string(STRIP "${static_libraries}" static_libraries)
set(prefix @prefix@)
configure_file(${PROJECT_SOURCE_DIR}/cmake/crd2f01.pc.in ${CMAKE_BINARY_DIR}/crd2f01.pc.in @ONLY)
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${CMAKE_BINARY_DIR}/crd2f01.pc.in\"
                   \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/crd2f01.pc\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/crd2f01.pc\")"
    COMPONENT development)

# The package libcrd2f01-0.
list(APPEND CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libcrd2f01-0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "crd2f01's conversion of F05 files in memory, from C and Fortran
The shared library libcrd2f01.so.0 runs the very conversion crd2f01 makes of
an F05 into the F01.F05 table on bytes in memory (crd2f01_convert), without
a process or a file, and writes and reads both files as molecules, through a
C interface that Fortran reaches by iso_c_binding. The headers and the
Fortran module are in libcrd2f01-dev.")
# The control files dpkg-shlibdeps and ldconfig want: shlibs, symbols (each
# call since the version that brought it) and the ldconfig trigger.
set(runtime_control ${CMAKE_BINARY_DIR}/debian/libcrd2f01-0)
file(WRITE ${runtime_control}/shlibs "libcrd2f01 0 libcrd2f01-0 (>= 0.5.0)\n")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/libcrd2f01-0.symbols ${runtime_control}/symbols COPYONLY)
file(WRITE ${runtime_control}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${runtime_control}/shlibs ${runtime_control}/symbols ${runtime_control}/triggers)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides-libcrd2f01-0
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME libcrd2f01-0 COMPONENT runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libcrd2f01-0 (= ${PROJECT_VERSION})")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/libcrd2f01-0/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libcrd2f01-0 COMPONENT runtime)
