# 64-bit Windows with Debian's MinGW-w64 cross compiler; programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run)
set(CRD2F01_TARGET_NAME windows)
# Should wine still fail to start a program (it could not map its fixed
# addresses), it says so only on its "err" channel for memory, which the
# end-to-end tests keep open to tell that failure from the program's own.
set(CRD2F01_EMULATOR_ENVIRONMENT "WINEDEBUG=-all,err+virtual")
