# 32-bit ARM Linux (armhf: ARMv7 with hardware floating point, the compiler's default) with
# Debian's cross toolchain (crossbuild-essential-armhf).
# RANGECONV_DEPS_PREFIX: where scripts/arm.sh put the armhf builds of the dependencies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# 64-bit file offsets and time for everything built with this file, the dependencies too: a
# day's log passes 2 GiB, and a 32-bit time_t ends in 2038. zlib's gz functions take both.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

# The try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANGECONV_DEPS_PREFIX)
# Only the toolchain's own glibc and what was built for the prefix: never a multiarch package's.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf ${RANGECONV_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the programs under qemu-user (scripts/qemu_run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu_run.sh armhf)

# Only glibc stays a shared library: a board has its own, while its libstdc++ may be older.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)
