# JUCE comes from Debian's juce-modules-source. The build copies the module
# sources into the build tree, applies our own patch series (juce-patches/,
# in name order) to that copy, and compiles the modules once into a static
# library that libqor takes whole. No JUCE source lives in this repository.
set(QOR_JUCE_SOURCE_DIR "/usr/share/juce/modules" CACHE PATH "Debian's JUCE module sources")
set(QOR_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics
    juce_gui_basics juce_gui_extra juce_cryptography)

if(NOT EXISTS "${QOR_JUCE_SOURCE_DIR}/juce_core/juce_core.h")
  message(FATAL_ERROR "JUCE module sources not found in ${QOR_JUCE_SOURCE_DIR} (apt-get install juce-modules-source)")
endif()

set(QOR_JUCE_DIR "${CMAKE_BINARY_DIR}/juce")
file(GLOB QOR_JUCE_PATCHES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/juce-patches/*.patch")
list(SORT QOR_JUCE_PATCHES)

# Recopy and repatch only when the patch series changes.
set(_juce_stamp_text "")
foreach(p IN LISTS QOR_JUCE_PATCHES)
  file(SHA256 "${p}" _h)
  string(APPEND _juce_stamp_text "${p} ${_h}\n")
endforeach()
string(SHA256 _juce_stamp "${QOR_JUCE_SOURCE_DIR}\n${_juce_stamp_text}")
set(_juce_stamp_file "${QOR_JUCE_DIR}/.qor-patch-stamp")
set(_juce_old_stamp "")
if(EXISTS "${_juce_stamp_file}")
  file(READ "${_juce_stamp_file}" _juce_old_stamp)
endif()
if(NOT _juce_old_stamp STREQUAL _juce_stamp)
  message(STATUS "Preparing JUCE modules in ${QOR_JUCE_DIR}")
  file(REMOVE_RECURSE "${QOR_JUCE_DIR}")
  file(MAKE_DIRECTORY "${QOR_JUCE_DIR}")
  file(COPY "${QOR_JUCE_SOURCE_DIR}/" DESTINATION "${QOR_JUCE_DIR}/modules")
  find_program(QOR_PATCH patch REQUIRED)
  foreach(p IN LISTS QOR_JUCE_PATCHES)
    message(STATUS "  applying ${p}")
    execute_process(COMMAND ${QOR_PATCH} -p1 --forward --batch -i "${p}"
      WORKING_DIRECTORY "${QOR_JUCE_DIR}/modules" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "JUCE patch failed: ${p}")
    endif()
  endforeach()
  file(WRITE "${_juce_stamp_file}" "${_juce_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QOR_JUCE_PATCHES})

find_package(PkgConfig REQUIRED)
pkg_check_modules(QOR_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QOR_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Debian's module sources leave out the bundled image and zip libraries.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
# URL streams go through libcurl (http and https only, juce-patches/).
pkg_check_modules(QOR_CURL REQUIRED IMPORTED_TARGET libcurl)
# Audio devices through ALSA and JACK (libjack is loaded at run time, its
# headers are needed to build); the module sources leave out the FLAC and
# Ogg Vorbis codecs, which come from the system's libraries.
pkg_check_modules(QOR_AUDIO REQUIRED IMPORTED_TARGET alsa flac vorbis vorbisenc vorbisfile ogg)
# The audio modules' settings matter only to their own sources, so they
# are not given to every file that includes the toolkit.
set(QOR_JUCE_AUDIO_MODULES juce_audio_basics juce_audio_devices juce_audio_formats
    juce_audio_processors)

add_library(qor_juce_headers INTERFACE)
target_include_directories(qor_juce_headers SYSTEM INTERFACE "${QOR_JUCE_DIR}/modules")
target_compile_definitions(qor_juce_headers INTERFACE
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=1
  JUCE_REPORT_APP_USAGE=0
  JUCE_USE_CURL=1
  JUCE_WEB_BROWSER=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DONT_DECLARE_PROJECTINFO=1
  $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1>)
foreach(m IN LISTS QOR_JUCE_MODULES)
  target_compile_definitions(qor_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

set(_juce_srcs "")
foreach(m IN LISTS QOR_JUCE_MODULES QOR_JUCE_AUDIO_MODULES)
  list(APPEND _juce_srcs "${QOR_JUCE_DIR}/modules/${m}/${m}.cpp")
endforeach()
# Plug-in hosting: VST3 through the SDK interfaces the module sources carry,
# LV2 through their copies of lilv, serd, sord and sratom (compiled in a file
# of their own). VST2 interface headers are not shipped, so that format is off.
list(APPEND _juce_srcs "${QOR_JUCE_DIR}/modules/juce_audio_processors/juce_audio_processors_lv2_libs.cpp")
set(_juce_lv2 "${QOR_JUCE_DIR}/modules/juce_audio_processors/format_types/LV2_SDK")
add_library(qor_juce_plugin_host INTERFACE)
target_compile_definitions(qor_juce_plugin_host INTERFACE
  JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1 JUCE_PLUGINHOST_VST=0)
add_library(qor_juce STATIC ${_juce_srcs})
target_link_libraries(qor_juce PRIVATE qor_juce_plugin_host)
target_include_directories(qor_juce SYSTEM PRIVATE
  "${QOR_JUCE_DIR}/modules/juce_audio_processors/format_types/VST3_SDK"
  "${_juce_lv2}" "${_juce_lv2}/lv2" "${_juce_lv2}/serd" "${_juce_lv2}/sord" "${_juce_lv2}/sord/src"
  "${_juce_lv2}/sratom" "${_juce_lv2}/lilv" "${_juce_lv2}/lilv/src")
target_link_libraries(qor_juce PUBLIC qor_juce_headers PkgConfig::QOR_FREETYPE
  PkgConfig::QOR_FONTCONFIG PkgConfig::QOR_CURL PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads
  ${CMAKE_DL_LIBS} rt)
target_include_directories(qor_juce PRIVATE /usr/include/freetype2)
target_link_libraries(qor_juce PUBLIC PkgConfig::QOR_AUDIO)
target_compile_definitions(qor_juce PRIVATE JUCE_ALSA=1 JUCE_JACK=1 JUCE_JACK_CLIENT_NAME="Qor"
  JUCE_INCLUDE_FLAC_CODE=0 JUCE_INCLUDE_OGGVORBIS_CODE=0)
foreach(m IN LISTS QOR_JUCE_AUDIO_MODULES)
  target_compile_definitions(qor_juce PRIVATE JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_compile_options(qor_juce PRIVATE -w)
# JUCE is an implementation detail of libqor: none of it is exported.
set_target_properties(qor_juce PROPERTIES C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
