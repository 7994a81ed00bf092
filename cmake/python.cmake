# The Python package crd2f01 (python/), for the Python CRD2F01_PYTHON names:
# Debian's python3 by default, not whichever python3 comes first on PATH,
# with pybind11-dev and python3-dev installed; and its Debian package
# python3-crd2f01. `pip install .` sets it to the Python running pip and
# CRD2F01_PYTHON_REQUIRED, so that a missing part stops the build with its
# name instead of leaving the module out. Under the sanitizers only for its
# tests, which preload their runtime into Python.
set(CRD2F01_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python the package is built for")
set(CRD2F01_PYTHON_DIR lib/python3/dist-packages CACHE STRING "Where the package goes, below the prefix")
option(CRD2F01_PYTHON_REQUIRED "Fail when the Python package cannot be built" OFF)
function(crd2f01_python_missing why)
    if(CRD2F01_PYTHON_REQUIRED)
        message(FATAL_ERROR "The Python package cannot be built: ${why}")
    endif()
endfunction()
if(NOT EXISTS ${CRD2F01_PYTHON} OR CMAKE_CROSSCOMPILING OR (CRD2F01_SANITIZE AND NOT CRD2F01_TESTS))
    crd2f01_python_missing("no Python ${CRD2F01_PYTHON}, or a cross build, or a sanitized one without tests")
    return()
endif()
set(Python_EXECUTABLE ${CRD2F01_PYTHON})
find_package(Python 3 COMPONENTS Interpreter Development.Module)
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 CONFIG QUIET)
if(NOT Python_FOUND)
    crd2f01_python_missing("no headers of ${CRD2F01_PYTHON} (Debian's python3-dev, or the Python's own include folder)")
    return()
endif()
if(NOT pybind11_FOUND)
    crd2f01_python_missing("no pybind11's CMake files (Debian's pybind11-dev)")
    return()
endif()
add_subdirectory(python)

list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-crd2f01)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
# The module is built for this one version of Python.
math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-ase")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "crd2f01's conversion of F05 files in memory, for Python 3
The module crd2f01 runs the very conversion crd2f01 makes of an F05 into
the F01.F05 table on bytes in memory (convert), without a process or a
file, and writes and reads both files as molecules (write_f05, read_f05,
read_table). crd2f01.ase reads either file as ase.Atoms and writes an F05;
ASE 3.23 and later find the formats f05 and f01 by themselves.")
install(FILES cmake/debian/copyright-python DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-crd2f01
        RENAME copyright COMPONENT python)
install(FILES ${CMAKE_BINARY_DIR}/debian/python3-crd2f01/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-crd2f01 COMPONENT python)
# Compiled at installation and removed before removal, as Debian's own
# Python packages are (dpkg wants the scripts named postinst and prerm).
foreach(script postinst prerm)
    configure_file(cmake/debian/python-${script} ${CMAKE_BINARY_DIR}/debian/python3-crd2f01/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/python3-crd2f01/postinst ${CMAKE_BINARY_DIR}/debian/python3-crd2f01/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
