# The plug-in wrapper's LV2 bundle: small plug-ins in C on the LV2 headers
# Debian's module sources carry, laid out as "qortest.lv2" in the folder
# given. The tests and the benchmarks each build it in their own tree.
function(qor_add_test_lv2 target bundle)
  set(here ${PROJECT_SOURCE_DIR}/tests/midiaudio/plugins/lv2)
  add_library(${target} MODULE ${here}/qortest_lv2.c)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME qortest_lv2 C_EXTENSIONS OFF
    LIBRARY_OUTPUT_DIRECTORY ${bundle})
  target_include_directories(${target} SYSTEM PRIVATE
    ${QOR_JUCE_DIR}/modules/juce_audio_processors/format_types/LV2_SDK/lv2)
  target_compile_options(${target} PRIVATE -std=c11 -Wall)
  configure_file(${here}/manifest.ttl ${bundle}/manifest.ttl COPYONLY)
  configure_file(${here}/qortest.ttl ${bundle}/qortest.ttl COPYONLY)
endfunction()
