# What Windows users get from `cpack --preset windows`: the setup program
# (NSIS, cmake/NSIS.template.in), and the ZIP for those who cannot install,
# with the same files: t16-configurator.exe and t16c.exe (static, stripped,
# no DLLs beside them), the README, the language references, the examples and
# the licence texts of the Qt inside the configurator.
install(TARGETS t16c RUNTIME DESTINATION .)
if(TARGET t16-configurator)
  install(TARGETS t16-configurator RUNTIME DESTINATION .)
  # Kept with the Qt cache by tools/build-qt-windows.sh, from the sources it
  # was built from.
  install(DIRECTORY ${T16_QT_WINDOWS_PREFIX}/licenses/ DESTINATION Qt)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/language.ru.md ${PROJECT_SOURCE_DIR}/docs/language.md
        DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME t16)
set(CPACK_PACKAGE_VENDOR "${T16_PUBLISHER}")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_STRIP_FILES ON)
# CPACK_INCLUDE_TOPLEVEL_DIRECTORY is left to each generator: the ZIP unpacks
# into a folder of its own, the setup's files go straight into the folder it
# installs to.

# The setup program. The folder's Cyrillic name is fine for NSIS's Unicode
# build and for Windows; the registry keys are ASCII.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
set(CPACK_NSIS_DISPLAY_NAME "${T16_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Т16")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "T16Configurator")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/t16-configurator.ico)
set(CPACK_T16_SHORTCUT_COMMENT "Редактор, компилятор и симулятор конфигураций прибора ТОРНАЛ-16")
include(CPack)
