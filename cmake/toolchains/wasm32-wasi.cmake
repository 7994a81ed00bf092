# 32-bit WebAssembly for WASI, built by clang with Debian's wasi-libc and
# libc++ for wasm32; programs run under node's WASI (cmake/wasi-run). WASI
# has no signals, user ids or file locks, and no C++ exceptions here.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wasi-run)
set(CRD2F01_TARGET_NAME wasm32)
