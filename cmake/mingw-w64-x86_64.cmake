# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQOB_CORE_ONLY=ON
# The programs are linked statically, so they run with nothing beside them. Tests run
# under Wine when it is installed; scripts/test-windows.sh passes an emulator of its own
# with the Wine prefix it prepares.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QOB_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix threads variant: std::thread and std::mutex of GCC 12 need it.
set(CMAKE_C_COMPILER ${QOB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QOB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QOB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QOB_WINE NAMES wine wine64)
  if(QOB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QOB_WINE})
  endif()
endif()
