# The wrapper's test VST3 bundles, written on the SDK interfaces that
# Debian's module sources carry (headers only): "QorTestFx.vst3",
# "QorTestSynth.vst3" and "QorTestPair.vst3" (both classes in one module),
# each a folder holding Contents/<machine>-linux/<Name>.so, laid out in the
# folder given. The tests and the benchmarks each build them in their own
# tree; the plug-ins' code is compiled once for all three.
function(qor_add_test_vst3 prefix folder)
  set(here ${PROJECT_SOURCE_DIR}/tests/midiaudio/plugins/vst3)
  add_library(${prefix}_code OBJECT ${here}/qortest_vst3.cpp ${here}/qortest_gain.cpp
    ${here}/qortest_synth.cpp)
  set(sdk ${QOR_JUCE_DIR}/modules/juce_audio_processors/format_types/VST3_SDK)
  foreach(t ${prefix}_code)
    set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${t} SYSTEM PRIVATE ${sdk})
    target_compile_options(${t} PRIVATE -Wall -Wextra)
  endforeach()
  set(machine ${CMAKE_SYSTEM_PROCESSOR})
  foreach(bundle Fx Synth Pair)
    set(t ${prefix}_${bundle})
    if(bundle STREQUAL "Fx")
      set(classes "&kGainClass")
    elseif(bundle STREQUAL "Synth")
      set(classes "&kSynthClass")
    else()
      set(classes "&kSynthClass,&kGainClass")
    endif()
    add_library(${t} MODULE ${here}/qortest_vst3_module.cpp $<TARGET_OBJECTS:${prefix}_code>)
    set_target_properties(${t} PROPERTIES PREFIX "" OUTPUT_NAME QorTest${bundle}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      LIBRARY_OUTPUT_DIRECTORY ${folder}/QorTest${bundle}.vst3/Contents/${machine}-linux)
    target_include_directories(${t} SYSTEM PRIVATE ${sdk})
    target_compile_definitions(${t} PRIVATE "QORTEST_VST3_CLASSES=${classes}")
    target_compile_options(${t} PRIVATE -Wall -Wextra)
    list(APPEND made ${t})
  endforeach()
  add_custom_target(${prefix} DEPENDS ${made})
endfunction()
