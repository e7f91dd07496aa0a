# What keeps a build short on a small machine. Most of a file's compile time
# here is the toolkit's headers (and GoogleTest's), parsed again in every
# file, and the inline functions they bring generated again in every object.
# Two levers, both chosen per target:
#
#   - a precompiled header of the toolkit, GoogleTest and the standard
#     library, built once per kind of target and reused by every target of
#     that kind (the compiler takes a precompiled header only with the flags
#     it was made with, so the kinds are the flag families: the library's
#     objects, and the test programs);
#   - batches: a target's sources compiled a few at a time as one file, so
#     that what the files of a batch share is parsed and generated once.
#
# A folder's precompiled header holds only the toolkit, GoogleTest and the
# standard library, never a header of the project, so that it cannot carry an
# upward include past the layer checks.

set(QOR_BATCH_SIZE 8 CACHE STRING "Sources compiled together as one file (0: each alone)")

# Sources that cannot share a batch with others (a name defined in two files
# of one target, a macro one file leaves defined), by path from the top of
# the tree. They are compiled alone; the rest of their folder still batches.
set(QOR_BATCH_ALONE "")

# The folders whose files nearly all include the toolkit.
set(QOR_TOOLKIT_FOLDERS graphics patcherview windows dataview docs)

# The standard headers nearly every file of the project includes.
set(QOR_PCH_STANDARD <algorithm> <atomic> <cstddef> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <string> <string_view> <unordered_map> <utility> <vector>)

# The precompiled header of the library's objects: made by a target of its
# own with the flags of qor_module(), reused by the folders that want it.
add_library(qor_pch_library OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(qor_pch_library PRIVATE qor_headers qor_juce_headers)
target_compile_options(qor_pch_library PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QOR_WARNINGS}>)
set_target_properties(qor_pch_library PROPERTIES C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_precompile_headers(qor_pch_library PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:<juce_gui_basics/juce_gui_basics.h>> ${QOR_PCH_STANDARD})

# The programs that only run inside the build (tests, benchmarks, the fuzz
# replays) start thousands of times a test run. Position-independent, each
# start relocates the pointers of the whole library and of the sanitizers'
# data in it, copying most of its data pages: over half of a test's start.
# At a fixed address they need no relocating. ThreadSanitizer keeps its
# programs position-independent, as its memory layout expects.
if(QOR_TSAN)
  set(QOR_PROGRAM_CODE -fPIE)
else()
  set(QOR_PROGRAM_CODE -fno-pie)
endif()
function(qor_quick_start target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE ${QOR_PROGRAM_CODE})
  if(NOT QOR_TSAN)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# qor_use_toolkit_pch(target): the target's C++ files start from the
# library's precompiled header.
function(qor_use_toolkit_pch target)
  target_precompile_headers(${target} REUSE_FROM qor_pch_library)
endfunction()

# qor_batch(target): compiles the target's C++ sources in batches of up to
# QOR_BATCH_SIZE files. scripts/batch-sources.py packs them, in path order
# so that the files of one subfolder share a batch, keeping apart files that
# define the same name or where one's helper would capture a name the other
# uses. A batch is a generated file that includes its sources by their path
# from the top of the tree, through the target's include path, so that it
# reads the same in every clone and the compiler cache finds it again from
# another folder.
# Configuring runs the interpreter some fifty times: a version manager's
# shim first on the PATH costs half a second a call, so the system's own
# interpreter is taken where there is one (the scripts need only its
# standard library).
find_program(QOR_SYSTEM_PYTHON python3 PATHS /usr/bin /bin NO_DEFAULT_PATH)
if(QOR_SYSTEM_PYTHON AND NOT Python3_EXECUTABLE)
  set(Python3_EXECUTABLE ${QOR_SYSTEM_PYTHON} CACHE FILEPATH "The Python interpreter")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QOR_BATCH_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/batch-sources.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QOR_BATCH_SCRIPT})
function(qor_batch target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(batchable "")
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${target_dir}/${src})
    endif()
    file(RELATIVE_PATH from_top ${PROJECT_SOURCE_DIR} ${src})
    get_source_file_property(defs ${src} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    if(from_top IN_LIST QOR_BATCH_ALONE OR defs OR from_top MATCHES "^\\.\\.")
      continue()
    endif()
    list(APPEND batchable ${src})
  endforeach()
  if(NOT batchable)
    return()
  endif()
  set(size ${QOR_BATCH_SIZE})
  if(size LESS 1)
    set(size 1)
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  list(JOIN batchable "\n" listing)
  file(CONFIGURE OUTPUT ${out_dir}.sources CONTENT "${listing}\n" @ONLY)
  # The readings of the tree's files are kept for the next target's run.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${QOR_BATCH_SCRIPT} ${out_dir} ${size}
      ${out_dir}.sources ${CMAKE_BINARY_DIR}/batch-readings.pickle RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "batching the sources of ${target} failed")
  endif()
  include(${out_dir}/packing.cmake)
  foreach(src IN LISTS batchable)
    if(NOT src IN_LIST QOR_ALONE)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
  # A file that sets the toolkit's options before including it reads the
  # toolkit itself.
  if(QOR_OWN_TOOLKIT)
    set_source_files_properties(${QOR_OWN_TOOLKIT} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_sources(${target} PRIVATE ${QOR_BATCHES})
endfunction()

# The static libraries only feed this tree's own links, never leave it: as
# thin archives they name their members' objects instead of holding a second
# copy of them (the library's alone is some 250 MB under the sanitizers).
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
