# 64-bit little-endian POWER Linux; programs run under qemu.
set(CRD2F01_CROSS_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le)
set(CRD2F01_TARGET_NAME ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
