# The ZIP an installer unpacks on a Windows laptop: t16-configurator.exe and
# t16c.exe (static, stripped, no DLLs beside them), the README, the language
# references and the examples.
install(TARGETS t16c RUNTIME DESTINATION .)
if(TARGET t16-configurator)
  install(TARGETS t16-configurator RUNTIME DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/language.ru.md ${PROJECT_SOURCE_DIR}/docs/language.md
        DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME t16)
set(CPACK_PACKAGE_VENDOR "T16")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
