# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The executables link the GCC runtime, the C++ library and winpthread
# statically, so they run (under Wine or on Windows) without DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEMBRA_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model: GoogleTest and the standard library's threads and
# mutexes need it. Debian names these compilers with a -posix suffix.
find_program(ZEMBRA_MINGW_CXX NAMES ${ZEMBRA_MINGW_TRIPLE}-g++-posix ${ZEMBRA_MINGW_TRIPLE}-g++ REQUIRED)
find_program(ZEMBRA_MINGW_CC NAMES ${ZEMBRA_MINGW_TRIPLE}-gcc-posix ${ZEMBRA_MINGW_TRIPLE}-gcc)
find_program(ZEMBRA_MINGW_RC NAMES ${ZEMBRA_MINGW_TRIPLE}-windres)
set(CMAKE_CXX_COMPILER ${ZEMBRA_MINGW_CXX})
if(ZEMBRA_MINGW_CC)
  set(CMAKE_C_COMPILER ${ZEMBRA_MINGW_CC})
endif()
if(ZEMBRA_MINGW_RC)
  set(CMAKE_RC_COMPILER ${ZEMBRA_MINGW_RC})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${ZEMBRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets ctest run the test executables: wine picks the 64-bit loader by itself
# when only the 64-bit Wine is installed.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZEMBRA_WINE NAMES wine wine64)
  if(ZEMBRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEMBRA_WINE})
  endif()
endif()
