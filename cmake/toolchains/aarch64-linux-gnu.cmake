# Linux on aarch64, built on an x86-64 Debian host with its cross compiler
# (g++-aarch64-linux-gnu and libc6-dev-arm64-cross), the programs built here
# run by qemu-user (qemu-aarch64) with the target's libraries from the cross
# sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(KAVLOR_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${KAVLOR_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the test programs through it, and the tests the program. The
# target's loader is started by name with the sysroot's libraries, rather
# than the whole sysroot laid over / (qemu's -L), which would show the
# programs the sysroot's root directory in place of the real one.
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-aarch64 ${KAVLOR_SYSROOT}/lib/ld-linux-aarch64.so.1 --library-path ${KAVLOR_SYSROOT}/lib)
