# The common part of the Linux cross builds with Debian's cross compilers:
# the including file sets CRD2F01_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR and
# CRD2F01_TARGET_NAME, and the emulator if the programs need one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CRD2F01_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CRD2F01_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CRD2F01_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static programs need no target libraries at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
