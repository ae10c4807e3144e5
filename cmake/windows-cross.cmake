# What a Windows build made on Linux needs besides the compiler: GoogleTest
# built from the distribution's sources with the same cross compiler, a
# static Qt for Windows for the application, and Wine to run the tests, each
# in a Wine prefix of the build tree's own.

if(T16_BUILD_APP)
  # Built on the first configure of a machine (10-30 minutes), then reused.
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/tools/build-qt-windows.sh
                  OUTPUT_VARIABLE built_prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE qt_result)
  if(NOT qt_result EQUAL 0 OR NOT built_prefix STREQUAL T16_QT_WINDOWS_PREFIX)
    message(FATAL_ERROR "No Qt for Windows in ${T16_QT_WINDOWS_PREFIX}: tools/build-qt-windows.sh failed (${qt_result})")
  endif()
  list(APPEND CMAKE_PREFIX_PATH ${T16_QT_WINDOWS_PREFIX})
endif()

set(T16_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build the tests against")
if(NOT EXISTS ${T16_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${T16_GTEST_SOURCE_DIR} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${T16_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# CLI11 is headers only: the host's copy serves the cross build, copied out of
# /usr/include so that the host's C library headers stay out of the search.
find_path(T16_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${T16_CLI11_INCLUDE}/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11-include)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${CMAKE_BINARY_DIR}/cli11-include)
set(CLI11_FOUND TRUE)

# nlohmann-json likewise (Debian's nlohmann-json3-dev).
find_path(T16_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${T16_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/json-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/json-include)

find_program(T16_WINE wine REQUIRED)
find_program(T16_WINEBOOT wineboot REQUIRED)
find_program(T16_WINESERVER wineserver)
set(T16_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# Creating a prefix takes seconds; done once at configure time so that the
# tests (and their discovery after each build) find it ready.
if(NOT EXISTS ${T16_WINEPREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${T16_WINEPREFIX}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${T16_WINEPREFIX} WINEDEBUG=-all ${T16_WINEBOOT} -i
    RESULT_VARIABLE wineboot_result OUTPUT_QUIET ERROR_QUIET)
  # Wine's null display driver: the Qt tests draw offscreen, and without it
  # Wine still wants an X display for every program.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${T16_WINEPREFIX} WINEDEBUG=-all
            ${T16_WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
    OUTPUT_QUIET ERROR_QUIET)
  if(T16_WINESERVER)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${T16_WINEPREFIX} ${T16_WINESERVER} -w)
  endif()
  if(NOT EXISTS ${T16_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not create ${T16_WINEPREFIX} (${wineboot_result})")
  endif()
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${T16_WINEPREFIX})
