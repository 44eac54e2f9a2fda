# Second compiler: clang targeting 32-bit Windows (mingw-w64 headers and libraries, lld), from
# Debian's clang and lld. It keeps the code honest towards compilers other than gcc.
#
# clang reads gcc's installation only under a numeric version folder, and Debian's is called
# 12-win32 (the win32 thread model, as with gcc: cmake/mingw-i686.cmake). PELLWICK_CLANG_SYSROOT
# is a folder of links laid out the way clang looks for them:
#   <sysroot>/lib/gcc/i686-w64-mingw32/12 -> /usr/lib/gcc/i686-w64-mingw32/12-win32
#   <sysroot>/i686-w64-mingw32            -> /usr/i686-w64-mingw32
# scripts/dev makes it (build/clang-sysroot).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PELLWICK_TRIPLET i686-w64-mingw32)
set(PELLWICK_CLANG_SYSROOT "" CACHE PATH "Folder of links to the mingw-w64 gcc installation (see cmake/clang-i686.cmake)")
# CMake's compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLWICK_CLANG_SYSROOT)
if(NOT IS_DIRECTORY "${PELLWICK_CLANG_SYSROOT}/${PELLWICK_TRIPLET}")
  message(FATAL_ERROR "PELLWICK_CLANG_SYSROOT (${PELLWICK_CLANG_SYSROOT}) lacks ${PELLWICK_TRIPLET}: "
                      "make the links described in cmake/clang-i686.cmake, or run scripts/dev")
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${PELLWICK_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${PELLWICK_TRIPLET})
set(CMAKE_SYSROOT ${PELLWICK_CLANG_SYSROOT})
# Resources through llvm-windres, whose parser is llvm-rc's: it reads the syntax of Microsoft's
# resource compiler, which is stricter than binutils' windres. The type library with mingw-w64's
# widl, as with gcc.
find_program(PELLWICK_LLVM_WINDRES NAMES llvm-windres llvm-windres-14 REQUIRED)
set(CMAKE_RC_COMPILER ${PELLWICK_LLVM_WINDRES})
set(CMAKE_RC_FLAGS_INIT "--target=pe-i386")
find_program(PELLWICK_WIDL NAMES ${PELLWICK_TRIPLET}-widl widl REQUIRED)
# The DLL's debug information is split off with objcopy and read back with addr2line (the
# tests), LLVM's both: Debian's llvm-14 has them only under versioned names, and CMake's own
# search would settle for the host's GNU tools, whose addr2line names symbols differently.
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
find_program(CMAKE_ADDR2LINE NAMES llvm-addr2line llvm-addr2line-14 REQUIRED)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld")

set(CMAKE_FIND_ROOT_PATH ${PELLWICK_CLANG_SYSROOT}/${PELLWICK_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
