# Cross toolchain: 32-bit Windows with mingw-w64 from Debian, in its win32 thread model: the
# posix model links winpthreads into the DLL, which keeps a TLS index and handles of the host's
# after every unload.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PELLWICK_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLWICK_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${PELLWICK_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${PELLWICK_TRIPLET}-windres)
find_program(PELLWICK_WIDL NAMES ${PELLWICK_TRIPLET}-widl widl REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${PELLWICK_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
