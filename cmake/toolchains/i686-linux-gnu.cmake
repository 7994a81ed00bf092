# 32-bit x86 Linux; the programs run natively on an x86-64 kernel. Doubles
# are computed with SSE2, in their own precision: the x87 unit's extended
# intermediates would round the IEEE products twice.
set(CRD2F01_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CRD2F01_TARGET_NAME i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
