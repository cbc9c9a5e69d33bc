# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain:
#   cmake --preset windows   (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
# The -posix compiler variant is needed: std::thread and std::mutex sit on
# winpthreads there (the -win32 variant of GCC 12 has no std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GIMBAL_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${GIMBAL_MINGW_PREFIX}-gcc-posix ${GIMBAL_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${GIMBAL_MINGW_PREFIX}-g++-posix ${GIMBAL_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${GIMBAL_MINGW_PREFIX}-windres windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GIMBAL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 reports false overlaps inside std::string's inlined copies
# (-Wrestrict, GCC bug 105329); the native build's compilers are not affected.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Self-contained programs: no libstdc++, libgcc or winpthread DLL to ship
# beside the .exe (or to find under Wine).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine when it is there.
find_program(GIMBAL_WINE NAMES wine64 wine)
if(GIMBAL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GIMBAL_WINE})
endif()
