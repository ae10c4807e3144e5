# The version block of each Windows program (cmake/version.rc.in): what
# Explorer shows under "Подробно", from the project's one version.
set(T16_PUBLISHER "Virel")
set(T16_PRODUCT_NAME "Конфигуратор Т16")

function(t16_version_resource target description)
  set(T16_FILE_NAME ${target})
  set(T16_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

t16_version_resource(t16c "Компилятор конфигураций прибора ТОРНАЛ-16 (командная строка)")
if(TARGET t16-configurator)
  t16_version_resource(t16-configurator "Конфигуратор прибора ТОРНАЛ-16")
endif()
