# 64-bit RISC-V Linux; programs run under qemu.
set(CRD2F01_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64)
set(CRD2F01_TARGET_NAME riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
