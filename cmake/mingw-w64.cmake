# Cross build for 64-bit Windows with MinGW-w64 from a Linux host.
# The POSIX thread model gives std::thread and std::mutex; everything is
# linked statically so that t16c.exe runs on a bare Windows with no DLLs of
# the compiler beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(T16_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${T16_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${T16_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${T16_MINGW_TRIPLET}-windres)

# The static Qt for Windows that tools/build-qt-windows.sh builds once into a
# cache outside the tree (its path names its options); the application and
# its tests link it, with the host's moc, rcc and uic.
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../tools/build-qt-windows.sh --print-prefix
                OUTPUT_VARIABLE T16_QT_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_FIND_ROOT_PATH /usr/${T16_MINGW_TRIPLET} ${T16_QT_WINDOWS_PREFIX})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# Programs (bison, wine) come from the host; libraries and headers only from
# the cross sysroot, so that no Linux library is ever linked by mistake.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GCC 12 warns of overlapping copies inside std::string's own inline code
# when it is inlined at -O2 and above (GCC bug 105329): a false alarm that
# -Werror would turn into a failed build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
