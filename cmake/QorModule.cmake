# Every subsystem folder is one object library, folded into libqor.
# Sources are picked up by pattern so that a new file needs no list edit.
find_package(Threads REQUIRED)

add_library(qor_headers INTERFACE)
target_include_directories(qor_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)

# clang (the fuzz build) has no -Wshadow=local.
set(QOR_WARNINGS -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor)

# The layer order lives once, at the top of scripts/check-layers.py; each
# module compiles against a view of the tree that holds its own folder and
# the folders below it only, so an upward include fails to compile too.
set(QOR_LAYER_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/check-layers.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QOR_LAYER_SCRIPT})
file(READ ${QOR_LAYER_SCRIPT} qor_layer_text)
string(REGEX MATCH "LAYERS = \\[[^]]*\\]" qor_layer_text "${qor_layer_text}")
string(REGEX MATCHALL "\"[a-z]+\"" qor_layer_names "${qor_layer_text}")
string(REPLACE "\"" "" QOR_LAYERS "${qor_layer_names}")
if(NOT QOR_LAYERS)
  message(FATAL_ERROR "no layer order found in ${QOR_LAYER_SCRIPT}")
endif()

# Makes ${CMAKE_BINARY_DIR}/layers/<name>/ hold links to <name> and every
# folder below it, and removes links left from an earlier order.
function(qor_layer_view name out)
  list(FIND QOR_LAYERS ${name} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${name} is not in the layer order of ${QOR_LAYER_SCRIPT}")
  endif()
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  list(SUBLIST QOR_LAYERS 0 ${rank} below)
  set(wanted ${below} ${name})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${view} ${view}/*)
  foreach(entry IN LISTS present)
    if(IS_SYMLINK ${view}/${entry} AND NOT entry IN_LIST wanted)
      file(REMOVE ${view}/${entry})
    endif()
  endforeach()
  foreach(folder IN LISTS wanted)
    set(target "")
    if(IS_SYMLINK ${view}/${folder})
      file(READ_SYMLINK ${view}/${folder} target)
    endif()
    if(NOT target STREQUAL ${PROJECT_SOURCE_DIR}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

function(qor_module name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qor_${name} OBJECT ${srcs})
  qor_layer_view(${name} view)
  target_include_directories(qor_${name} PRIVATE ${view})
  target_link_libraries(qor_${name} PUBLIC qor_headers qor_juce_headers Threads::Threads)
  target_compile_options(qor_${name} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${QOR_WARNINGS}> $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
  # Only what the public headers mark QOR_API leaves the library.
  set_target_properties(qor_${name} PROPERTIES C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Folders whose files nearly all include the toolkit start from its
  # precompiled header (cmake/BuildSpeed.cmake); every folder batches.
  if(name IN_LIST QOR_TOOLKIT_FOLDERS)
    qor_use_toolkit_pch(qor_${name})
  endif()
  qor_batch(qor_${name})
endfunction()
