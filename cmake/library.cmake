# The library face: `cmake --install` also installs the layers as a CMake
# package, so that another program's find_package(crd2f01) gives the
# targets crd2f01::numbers, crd2f01::platform, crd2f01::records,
# crd2f01::conversion and crd2f01::interchange (the F05 writer), with the
# headers under include/crd2f01/, as they stand in the sources. They include
# each other as "crd2f01/LAYER/...", so a program's own folders of the same
# names never stand in for them.
include(CMakePackageConfigHelpers)

set(layers numbers platform records conversion interchange)
foreach(layer ${layers})
    set_target_properties(crd2f01_${layer} PROPERTIES EXPORT_NAME ${layer})
    target_include_directories(crd2f01_${layer} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/crd2f01/${layer}/*.hpp)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/crd2f01/${layer} COMPONENT development)
endforeach()
set_target_properties(crd2f01_warnings PROPERTIES EXPORT_NAME warnings)

install(TARGETS crd2f01_warnings crd2f01_numbers crd2f01_platform crd2f01_records crd2f01_conversion
                crd2f01_interchange
        EXPORT crd2f01Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT crd2f01Targets NAMESPACE crd2f01:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/crd2f01
        COMPONENT development)
file(WRITE ${CMAKE_BINARY_DIR}/crd2f01Config.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/crd2f01Targets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/crd2f01ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/crd2f01Config.cmake ${CMAKE_BINARY_DIR}/crd2f01ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/crd2f01 COMPONENT development)
