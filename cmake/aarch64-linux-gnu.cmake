# 64-bit ARM Linux (arm64) with Debian's cross toolchain (crossbuild-essential-arm64).
# RANGECONV_DEPS_PREFIX: where scripts/arm.sh put the arm64 builds of the dependencies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANGECONV_DEPS_PREFIX)
# Only the toolchain's own glibc and what was built for the prefix: never a multiarch package's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${RANGECONV_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the programs under qemu-user (scripts/qemu_run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu_run.sh arm64)

# Only glibc stays a shared library: a board has its own, while its libstdc++ may be older.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)
