# How a test executable of tests/ is built and registered with CTest, in one
# place: the test folders name only what differs (sources, libraries, paths
# handed in as definitions, the programs a test runs).
#
# Common arguments of both helpers:
#   SOURCES      the executable's sources
#   LIBS         libraries linked besides the test framework and t16_warnings
#   DEFINITIONS  compile definitions (paths of examples, of programs to run)
#   INCLUDES     include directories besides tests/support
#   DEPENDS      targets built first because the test runs them
#   PROPERTIES   single-valued test properties, as NAME VALUE pairs

# A GoogleTest executable whose cases CTest lists one by one, each named
# PREFIX<Suite>.<Case>. Listing the cases runs the executable (under Wine
# for the Windows build), which on a busy machine may take longer than
# CMake's default 5 s.
function(t16_add_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;PREFIX"
                        "SOURCES;LIBS;DEFINITIONS;INCLUDES;DEPENDS;PROPERTIES")
  t16_add_test_executable(${arg_TARGET})
  target_link_libraries(${arg_TARGET} PRIVATE GTest::gtest_main)
  set(properties)
  if(arg_PROPERTIES)
    set(properties PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${arg_TARGET} TEST_PREFIX "${arg_PREFIX}" DISCOVERY_TIMEOUT 30 ${properties})
endfunction()

# A QtTest executable NAME, registered as one CTest test
# TEST_NAME_PREFIX<NAME>, on Qt's offscreen platform and with a settings
# folder of its own so that no test sees another's (or the user's) settings.
# LABELS takes a list, which PROPERTIES could not carry. The calling folder
# finds Qt6 Test itself: found inside a function, Qt's targets would be
# defined again on the second call.
function(t16_add_qttest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TEST_NAME_PREFIX"
                        "SOURCES;LIBS;DEFINITIONS;INCLUDES;DEPENDS;PROPERTIES;LABELS")
  t16_add_test_executable(${arg_NAME})
  set_target_properties(${arg_NAME} PROPERTIES AUTOMOC ON)
  t16_qt_test_platform(${arg_NAME})
  target_link_libraries(${arg_NAME} PRIVATE Qt6::Test)
  set(test ${arg_TEST_NAME_PREFIX}${arg_NAME})
  add_test(NAME ${test} COMMAND ${arg_NAME})
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}.config"
    ${arg_PROPERTIES})
  if(arg_LABELS)
    set_tests_properties(${test} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()

# The part both kinds share; reads the caller's parsed arg_* variables.
macro(t16_add_test_executable target)
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} t16_warnings)
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_INCLUDES)
    target_include_directories(${target} PRIVATE ${arg_INCLUDES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endmacro()

# The Qt tests run on Qt's offscreen platform; a static Qt (the Windows
# build) carries only the plugins a program names.
function(t16_qt_test_platform target)
  if(WIN32)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
      "sh;${PROJECT_SOURCE_DIR}/cmake/wine-qtest.sh;${T16_WINEPREFIX}")
  endif()
endfunction()
