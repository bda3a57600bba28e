# Cross build for Windows x86-64 with Debian's mingw-w64 compilers.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DLAUNCHER_WINDOWS_DEPS=<prefix printed by scripts/windows-deps> ...
#
# The -posix compilers: their runtime has std::thread and std::mutex.
# Programs and modules carry the C and C++ runtimes inside (-static), so a
# program directory needs no mingw DLL. Tests and test discovery run the
# .exe files under Wine through scripts/wine-run.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LAUNCHER_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LAUNCHER_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LAUNCHER_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${LAUNCHER_MINGW_HOST}-windres)

# The third-party prefix is given once on the first configure; try_compile
# projects re-read this file and get it passed on.
if(NOT LAUNCHER_WINDOWS_DEPS AND DEFINED ENV{LAUNCHER_WINDOWS_DEPS})
  set(LAUNCHER_WINDOWS_DEPS $ENV{LAUNCHER_WINDOWS_DEPS})
endif()
if(NOT LAUNCHER_WINDOWS_DEPS)
  message(FATAL_ERROR "Set LAUNCHER_WINDOWS_DEPS to the prefix scripts/windows-deps prints")
endif()
set(LAUNCHER_WINDOWS_DEPS ${LAUNCHER_WINDOWS_DEPS} CACHE PATH
  "Prefix of the third-party libraries built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LAUNCHER_WINDOWS_DEPS)

# Libraries and headers come from the prefix and the mingw sysroot only,
# never from the build machine; programs (wx-config, pkg-config) from the
# build machine.
set(CMAKE_FIND_ROOT_PATH ${LAUNCHER_WINDOWS_DEPS} /usr/${LAUNCHER_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${LAUNCHER_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(wxWidgets_CONFIG_EXECUTABLE ${LAUNCHER_WINDOWS_DEPS}/bin/wx-config)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

set(LAUNCHER_WINDOWS_DEFINES
  "-D_WIN32_WINNT=0x0601 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_C_FLAGS_INIT ${LAUNCHER_WINDOWS_DEFINES})
set(CMAKE_CXX_FLAGS_INIT ${LAUNCHER_WINDOWS_DEFINES})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

get_filename_component(LAUNCHER_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${LAUNCHER_WINE_RUN} --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
