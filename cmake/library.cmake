# The library face: `cmake --install` also installs the layers as a CMake
# package, so that another program's find_package(crd2f01) gives the
# targets crd2f01::crd2f01 (the library's one header, crd2f01/crd2f01.hpp)
# and the layers under it, crd2f01::numbers, crd2f01::platform,
# crd2f01::records, crd2f01::formats, crd2f01::conversion and
# crd2f01::interchange (the F05 writer), with the headers under
# include/crd2f01/, as they stand in the sources. They include each other
# as "crd2f01/LAYER/...", so a program's own folders of the same names
# never stand in for them.
include(CMakePackageConfigHelpers)

set(layers numbers platform records formats conversion interchange)
foreach(layer ${layers} library)
    # A consumer compiles the headers as C++20, whatever its own standard;
    # the archives go into its programs and shared objects alike.
    target_compile_features(crd2f01_${layer} PUBLIC cxx_std_20)
    set_target_properties(crd2f01_${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(TARGET crd2f01_c)
        # Hidden: inside libcrd2f01.so.0 the layers are its own, never
        # exported (nor bound to another copy); a static link is the same.
        set_target_properties(crd2f01_${layer} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
endforeach()
# The library's face is crd2f01::crd2f01, its header crd2f01/crd2f01.hpp.
set_target_properties(crd2f01_library PROPERTIES EXPORT_NAME crd2f01)
target_include_directories(crd2f01_library INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(FILES ${PROJECT_SOURCE_DIR}/crd2f01/crd2f01.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/crd2f01
        COMPONENT development)
foreach(layer ${layers})
    set_target_properties(crd2f01_${layer} PROPERTIES EXPORT_NAME ${layer})
    target_include_directories(crd2f01_${layer} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/crd2f01/${layer}/*.hpp)
    # The calls POSIX and WASI share are the platform's own business.
    list(FILTER headers EXCLUDE REGEX "/posix_calls\\.hpp$")
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/crd2f01/${layer} COMPONENT development)
endforeach()

install(TARGETS crd2f01_numbers crd2f01_platform crd2f01_records crd2f01_formats
                crd2f01_conversion crd2f01_interchange crd2f01_library
        EXPORT crd2f01Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(TARGET crd2f01_c)
    include(cmake/c_library.cmake)
endif()
install(EXPORT crd2f01Targets NAMESPACE crd2f01:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/crd2f01
        COMPONENT development)
file(WRITE ${CMAKE_BINARY_DIR}/crd2f01Config.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/crd2f01Targets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/crd2f01ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/crd2f01Config.cmake ${CMAKE_BINARY_DIR}/crd2f01ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/crd2f01 COMPONENT development)

# The Debian package libcrd2f01-dev: the headers, the static libraries,
# the CMake package files and, with the C interface, its link, the Fortran
# module's source and crd2f01.pc.
list(APPEND CPACK_COMPONENTS_ALL development)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libcrd2f01-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "crd2f01's conversion of F05 files as a library for C++20, C and Fortran
The header crd2f01/crd2f01.hpp gives crd2f01::convert(), the very conversion
crd2f01 makes of an F05 into the F01.F05 table, on bytes in memory and
without a process or a file, and write_f05(), read_f05() and read_table()
for both files as molecules. The static libraries of crd2f01's layers and
their headers come with it; find_package(crd2f01) gives the target
crd2f01::crd2f01. The C header crd2f01/crd2f01.h gives the same calls from
libcrd2f01.so.0, and the Fortran module crd2f01 (its source, for the
program's own compiler) wraps them with Fortran's strings and arrays;
pkg-config's crd2f01.pc serves all three languages.")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/libcrd2f01-dev/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libcrd2f01-dev COMPONENT development)
