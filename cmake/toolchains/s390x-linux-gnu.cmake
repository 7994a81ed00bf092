# 64-bit big-endian s390x Linux; programs run under qemu.
set(CRD2F01_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
set(CRD2F01_TARGET_NAME s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
