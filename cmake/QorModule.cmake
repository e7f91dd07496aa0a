# Every subsystem folder is one object library, folded into libqor.
# Sources are picked up by pattern so that a new file needs no list edit.
find_package(Threads REQUIRED)

add_library(qor_headers INTERFACE)
target_include_directories(qor_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)

set(QOR_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wshadow=local -Wnon-virtual-dtor)

function(qor_module name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qor_${name} OBJECT ${srcs})
  target_include_directories(qor_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(qor_${name} PUBLIC qor_headers qor_juce_headers Threads::Threads)
  target_compile_options(qor_${name} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${QOR_WARNINGS}> $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
endfunction()
