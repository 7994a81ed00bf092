# 32-bit ARM Linux with hardware floating point (armhf); programs run under qemu.
set(CRD2F01_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
set(CRD2F01_TARGET_NAME armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
