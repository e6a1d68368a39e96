# Shared build settings and the helpers every folder uses.

set(ZARIN_WARNINGS -Wall -Wextra)
# The object-size check is left out: MIDI packet lists and other records of the platform layer
# are variable-length structures laid in buffers shorter than their declared type, as their
# interfaces define them; AddressSanitizer still catches any access past a buffer's end.
set(ZARIN_SANITIZER_EXCLUSIONS -fno-sanitize=object-size)
# For the same reason clang's index check is left out: unlike gcc's it counts a record's last
# array (a packet's data, a plug-in event list) as fixed in size.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND ZARIN_SANITIZER_EXCLUSIONS -fno-sanitize=array-bounds)
endif()
set(ZARIN_SANITIZER_FLAGS -fsanitize=address,undefined ${ZARIN_SANITIZER_EXCLUSIONS} -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)

if(ZARIN_SANITIZE)
  add_compile_options(${ZARIN_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# Unity builds: each library and test program compiles its sources in batches of up to
# ZARIN_UNITY_BATCH, so that the headers they share are read once per batch instead of once per
# file. tools/unity_groups sorts the sources into batches when CMake runs: two files share one
# only when neither mentions a name the other keeps to itself (an anonymous namespace's, a
# static one's, a macro), so no helper of one file meets or replaces another's. A file that
# still cannot share a batch is marked SKIP_UNITY_BUILD_INCLUSION in its folder, with the
# reason. The batches are set when CMake runs: after an edit gives a file a helper whose name a
# batch neighbour mentions, run CMake again. 0 compiles file by file.
set(ZARIN_UNITY_BATCH 8 CACHE STRING "Sources per unity batch; 0 builds each source alone")
function(zarin_unity name)
  if(ZARIN_UNITY_BATCH GREATER 0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # gcc takes a batched source for a header and warns of its own types (a test's fixture,
    # a record) that use its anonymous namespace, as a header's would.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZARIN_UNITY_TARGETS ${name})
  endif()
endfunction()

# Once every folder is read: the batches of every unity target (zarin_unity).
function(zarin_unity_groups)
  get_property(targets GLOBAL PROPERTY ZARIN_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  set(listing "")
  foreach(target IN LISTS targets)
    get_property(sources TARGET ${target} PROPERTY SOURCES)
    get_property(folder TARGET ${target} PROPERTY SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      get_source_file_property(alone ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT alone)
        string(APPEND listing "${target}\t${path}\n")
      endif()
    endforeach()
  endforeach()
  set(sources_file ${CMAKE_BINARY_DIR}/unity_sources.txt)
  set(groups_file ${CMAKE_BINARY_DIR}/unity_groups.txt)
  file(WRITE ${sources_file} "${listing}")
  find_program(ZARIN_PYTHON NAMES python3 REQUIRED)
  execute_process(COMMAND ${ZARIN_PYTHON} ${CMAKE_SOURCE_DIR}/tools/unity_groups
                          ${ZARIN_UNITY_BATCH} ${sources_file} ${groups_file}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/unity_groups could not sort the sources into batches")
  endif()
  file(STRINGS ${groups_file} lines)
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 path)
    list(GET fields 1 target)
    list(GET fields 2 group)
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()

# The layers, lowest first, as tools/layers.txt lists them: each folder named there gets the
# index of its layer (ZARIN_LAYER_<folder>) and the layer's name (ZARIN_LAYER_NAME_<index>).
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/layers.txt ZARIN_LAYER_LINES REGEX "^[a-z]+:")
set(ZARIN_LAYER_INDEX 0)
foreach(line IN LISTS ZARIN_LAYER_LINES)
  string(REGEX MATCH "^[a-z]+" layer "${line}")
  string(REGEX REPLACE "^[a-z]+:[ ]*" "" folders "${line}")
  separate_arguments(folders)
  foreach(folder IN LISTS folders)
    set_property(GLOBAL PROPERTY ZARIN_LAYER_${folder} ${ZARIN_LAYER_INDEX})
  endforeach()
  set_property(GLOBAL PROPERTY ZARIN_LAYER_NAME_${ZARIN_LAYER_INDEX} ${layer})
  math(EXPR ZARIN_LAYER_INDEX "${ZARIN_LAYER_INDEX} + 1")
endforeach()

# The layer of the folder being configured: its own entry, else its parent's.
function(zarin_folder_layer out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(layer GLOBAL PROPERTY ZARIN_LAYER_${folder})
  if(layer STREQUAL "")
    string(REGEX REPLACE "/.*" "" parent "${folder}")
    get_property(layer GLOBAL PROPERTY ZARIN_LAYER_${parent})
  endif()
  if(layer STREQUAL "")
    message(FATAL_ERROR "${folder} is in no layer of tools/layers.txt")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# zarin_library(NAME SOURCES a.cpp b.cpp DEPS other_lib ... LIBS system_lib ...)
# One static library per topic folder; includes are written from the repository root.
# DEPS names the libraries of the program it uses: each must lie in the same layer or a lower
# one (zarin_check_layers refuses the configuration otherwise); a call that must go up goes
# through a hook table (ARCHITECTURE.md). A library without sources (headers only) is an
# interface library.
function(zarin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  zarin_folder_layer(layer)
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    zarin_unity(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${ZARIN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
    # Topic libraries of one layer may call one another both ways: the linker goes round
    # such a group as often as the longest chain needs.
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 8)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_LIBS})
  endif()
  set_property(GLOBAL PROPERTY ZARIN_LAYER_OF_${name} ${layer})
  set_property(GLOBAL PROPERTY ZARIN_DEPS_OF_${name} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZARIN_LIBRARIES ${name})
  if(name MATCHES "^platform_")
    set_property(GLOBAL APPEND PROPERTY ZARIN_PLATFORM_LIBS ${name})
  endif()
endfunction()

# zarin_group(NAME lib ...): one name for the topic libraries of a subsystem, for the
# program and the tests that use the subsystem as a whole.
function(zarin_group name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# Refuses the configuration when a library depends on one of a higher layer.
function(zarin_check_layers)
  get_property(libraries GLOBAL PROPERTY ZARIN_LIBRARIES)
  foreach(name IN LISTS libraries)
    get_property(layer GLOBAL PROPERTY ZARIN_LAYER_OF_${name})
    get_property(deps GLOBAL PROPERTY ZARIN_DEPS_OF_${name})
    foreach(dep IN LISTS deps)
      get_property(dep_layer GLOBAL PROPERTY ZARIN_LAYER_OF_${dep})
      if(dep_layer STREQUAL "")
        message(FATAL_ERROR "${name} depends on ${dep}, which is no library of the program")
      endif()
      if(dep_layer GREATER layer)
        get_property(own GLOBAL PROPERTY ZARIN_LAYER_NAME_${layer})
        get_property(high GLOBAL PROPERTY ZARIN_LAYER_NAME_${dep_layer})
        message(FATAL_ERROR "${name} (layer ${own}) depends on ${dep} of the higher layer "
                            "${high}; a lower layer reaches up only through a hook table")
      endif()
    endforeach()
  endforeach()
endfunction()

execute_process(COMMAND unshare --mount --propagation private true
  RESULT_VARIABLE own_world_result OUTPUT_QUIET ERROR_QUIET)
find_program(ZARIN_JACKD jackd)
set(ZARIN_OWN_JACK_WORLDS OFF)
if(own_world_result EQUAL 0 AND ZARIN_JACKD)
  set(ZARIN_OWN_JACK_WORLDS ON)
endif()

# Which test programs a build makes and lists: "all" (the default), "optimised" (those the
# optimised build runs, see the labels below) or "sanitized" (every other). A program of the
# other set is still defined, so that a folder can go on setting it up, but not built.
set(ZARIN_TEST_SET all CACHE STRING "Test programs to build: all, optimised or sanitized")
set_property(CACHE ZARIN_TEST_SET PROPERTY STRINGS all optimised sanitized)
set(ZARIN_OPTIMISED_TESTS OFF)
set(ZARIN_SANITIZED_TESTS OFF)
if(ZARIN_TEST_SET MATCHES "^(all|optimised)$")
  set(ZARIN_OPTIMISED_TESTS ON)
endif()
if(ZARIN_TEST_SET MATCHES "^(all|sanitized)$")
  set(ZARIN_SANITIZED_TESTS ON)
endif()

# Sets OUT true when a macro that ADDED defines is defined otherwise in KNOWN.
function(zarin_definitions_clash out known added)
  set(${out} FALSE PARENT_SCOPE)
  foreach(definition IN LISTS added)
    string(REGEX REPLACE "=.*" "" macro "${definition}")
    foreach(other IN LISTS known)
      string(REGEX REPLACE "=.*" "" other_macro "${other}")
      if(other_macro STREQUAL macro AND NOT other STREQUAL definition)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# zarin_test(NAME [SERIAL] [CASE_PROCESSES] [ALONE] [PROCESS_SETUP key] SOURCES a_test.cpp DEPS lib ...
#            [PROPERTIES prop value ...])
# A GoogleTest program whose cases CTest runs a suite a process (see zarin_suite_tests). SERIAL
# runs each case alone (cases that time a real-time server's cycles) and labels it "realtime".
# CASE_PROCESSES keeps a process per case for a program whose cases leave global state (a
# disposed song still current, a bus on a device's list) that the next case of its suite
# would meet. PROPERTIES are set on every case (a fixture the cases require, say). The cases
# that drive the real program (tests/shell/program, tests/acceptance) instead run each in a JACK world of its
# own (tools/own_jack_world), side by side, where the system gives a test a mount namespace.
#
# A plain program (none of those, and not ALONE) is built as part of its top test folder's
# gathered program (zarin_gather_tests): one link instead of one per program. ALONE keeps a
# program apart whose code would change the others' cases in one process (it replaces a
# library's or the system's procedure, or sets the environment before main, say); its folder
# says why. A program whose static initialisers set up the process in a way others share
# names that way with PROCESS_SETUP (headless_screen: ZARIN_HEADLESS=1 and a 1024 x 768
# screen) and is gathered only with the programs of the same key.
#
# Labels say which build runs a test (tools/test): "realtime" cases time a real-time server,
# "program" cases drive the real program on an X server, "corpus" runs compare whole file
# collections, "tools" cases check the source tree. The optimised build runs those; the
# sanitizer build runs every other case.
function(zarin_test name)
  cmake_parse_arguments(ARG "SERIAL;CASE_PROCESSES;ALONE" "PROCESS_SETUP" "SOURCES;DEPS;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZARIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_LIBS} zarin_test_main)
  set(wanted ${ZARIN_SANITIZED_TESTS})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SERIAL OR folder MATCHES "^tests/shell/program")
    set(wanted ${ZARIN_OPTIMISED_TESTS})
  endif()
  if(NOT wanted)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  set(serial)
  if(ARG_SERIAL AND ZARIN_OWN_JACK_WORLDS AND folder MATCHES "^tests/(shell/program|acceptance)")
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/own_jack_world)
  elseif(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE LABELS realtime)
  endif()
  zarin_test_compiling(${name})
  if(ARG_SERIAL OR ARG_CASE_PROCESSES OR ARG_PROPERTIES OR folder MATCHES "^tests/(shell/program|acceptance|tools)")
    zarin_note_sources(${name} ${ARG_SOURCES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ZARIN_TEST_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures" ${serial} ${ARG_PROPERTIES})
  elseif(ARG_ALONE)
    zarin_note_sources(${name} ${ARG_SOURCES})
    zarin_suite_tests(${name})
  else()
    # The folder may still give the program definitions, libraries and dependencies: whether
    # it joins its top folder's gathered program is decided once every folder is read.
    string(REGEX MATCH "^tests/[^/]+" top "${folder}")
    if(ARG_PROCESS_SETUP)
      string(APPEND top "/${ARG_PROCESS_SETUP}")
    endif()
    # The gathered program is made in tests/: the imported libraries this folder made for the
    # program (pkg_check_modules) are made known there.
    foreach(library IN LISTS ARG_DEPS ARG_LIBS)
      if(TARGET ${library})
        get_property(imported TARGET ${library} PROPERTY IMPORTED)
        get_property(global TARGET ${library} PROPERTY IMPORTED_GLOBAL)
        get_property(made_in TARGET ${library} PROPERTY BINARY_DIR)
        if(imported AND NOT global AND made_in STREQUAL CMAKE_CURRENT_BINARY_DIR)
          set_property(TARGET ${library} PROPERTY IMPORTED_GLOBAL TRUE)
        endif()
      endif()
    endforeach()
    set_property(TARGET ${name} PROPERTY ZARIN_GATHER_INTO ${top})
    set_property(GLOBAL APPEND PROPERTY ZARIN_GATHER_CANDIDATES ${name})
  endif()
endfunction()

# How a built test program is compiled: in unity batches, with GoogleTest and the standard
# headers precompiled (tests/CMakeLists.txt).
function(zarin_test_compiling name)
  zarin_unity(${name})
  target_compile_options(${name} PRIVATE ${ZARIN_TEST_FLAGS})
  target_precompile_headers(${name} REUSE_FROM zarin_test_headers)
  if(ZARIN_TEST_LAUNCHER)
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER ${ZARIN_TEST_LAUNCHER})
  endif()
endfunction()

# The cases of a test program that needs no server of its own run a process per GoogleTest
# suite (cmake/suite_tests.cmake lists them when CTest starts, after each build of the
# program). Cases that drive the program, time a server or carry properties of their own stay
# one process each.
function(zarin_suite_tests name)
  get_property(source_dir TARGET ${name} PROPERTY SOURCE_DIR)
  get_property(binary_dir TARGET ${name} PROPERTY BINARY_DIR)
  # The cases run in the program's own folder of the build.
  get_property(working_dir TARGET ${name} PROPERTY ZARIN_WORKING_DIRECTORY)
  if(NOT working_dir)
    set(working_dir ${binary_dir})
  endif()
  set(list_file "${binary_dir}/${name}_suites.cmake")
  set(include_file "${binary_dir}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${list_file}]==] OR [==[$<TARGET_FILE:${name}>]==] IS_NEWER_THAN [==[${list_file}]==])
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==]
      [==[-DPROGRAM=$<TARGET_FILE:${name}>]==] [==[-DLIST_FILE=${list_file}]==]
      [==[-DWORKING_DIRECTORY=${working_dir}]==]
      [==[-DFIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures]==]
      -P [==[${CMAKE_SOURCE_DIR}/cmake/suite_tests.cmake]==] RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
      file(REMOVE [==[${list_file}]==])
      add_test(${name}_NOT_LISTED ${name}_NOT_LISTED)
    endif()
  endif()
  include([==[${list_file}]==] OPTIONAL)
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY ${source_dir} APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Once every test folder is read (the end of tests/CMakeLists.txt): the plain programs of each
# top test folder (tests/song, tests/editors, ...) become one program, zarin_<folder>_tests
# (zarin_<folder>_<key>_tests for those of a PROCESS_SETUP key), that compiles all their sources and links all their libraries, so that the build links one
# program where it linked many. CTest still runs a process per GoogleTest suite, so suites stay
# as far apart as before; the program's cases run in its own folder of the build. A program
# joins only when it is compiled as the others are (zarin_test_joins); any other, and the only
# one of its folder, stays a program of its own.
function(zarin_gather_tests)
  get_property(candidates GLOBAL PROPERTY ZARIN_GATHER_CANDIDATES)
  set(tops)
  foreach(name IN LISTS candidates)
    get_property(top TARGET ${name} PROPERTY ZARIN_GATHER_INTO)
    list(APPEND tops ${top})
  endforeach()
  list(REMOVE_DUPLICATES tops)
  foreach(top IN LISTS tops)
    set(members)
    set(definitions)
    foreach(name IN LISTS candidates)
      get_property(own_top TARGET ${name} PROPERTY ZARIN_GATHER_INTO)
      if(NOT own_top STREQUAL top)
        continue()
      endif()
      zarin_test_joins(${name} "${definitions}" joins)
      if(joins)
        list(APPEND members ${name})
        get_property(own_definitions TARGET ${name} PROPERTY COMPILE_DEFINITIONS)
        list(APPEND definitions ${own_definitions})
      else()
        zarin_test_alone(${name})
      endif()
    endforeach()
    list(LENGTH members count)
    if(count EQUAL 1)
      zarin_test_alone(${members})
    elseif(count GREATER 1)
      list(REMOVE_DUPLICATES definitions)
      zarin_gathered_program(${top} "${members}" "${definitions}")
    endif()
  endforeach()
endfunction()

# A plain program that stays on its own: its sources are noted and its suites listed.
function(zarin_test_alone name)
  get_property(sources TARGET ${name} PROPERTY SOURCES)
  get_property(folder TARGET ${name} PROPERTY SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
    list(APPEND paths ${path})
  endforeach()
  zarin_note_sources(${name} ${paths})
  zarin_suite_tests(${name})
endfunction()

# Whether a plain program compiles as its top folder's gathered program does: the test
# programs' own options and include folder, no macro defined otherwise than the members before
# it (DEFINITIONS) define it, no source with settings of its own but its exclusion from unity
# batches, no link option of its own, and every library it names known where the gathered
# program is made. Called from tests/, where the gathered programs are made.
function(zarin_test_joins name definitions out)
  set(${out} FALSE PARENT_SCOPE)
  # What a test program made here would get: this folder's settings, then zarin_test's.
  get_property(standard DIRECTORY PROPERTY COMPILE_OPTIONS)
  get_property(standard_includes DIRECTORY PROPERTY INCLUDE_DIRECTORIES)
  get_property(standard_link_options DIRECTORY PROPERTY LINK_OPTIONS)
  list(APPEND standard ${ZARIN_WARNINGS})
  if(ZARIN_UNITY_BATCH GREATER 0 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND standard -Wno-subobject-linkage)
  endif()
  list(APPEND standard ${ZARIN_TEST_FLAGS})
  list(APPEND standard_includes ${CMAKE_SOURCE_DIR})
  get_property(options TARGET ${name} PROPERTY COMPILE_OPTIONS)
  get_property(includes TARGET ${name} PROPERTY INCLUDE_DIRECTORIES)
  get_property(link_options TARGET ${name} PROPERTY LINK_OPTIONS)
  get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT "${options}" STREQUAL "${standard}" OR NOT "${includes}" STREQUAL "${standard_includes}"
     OR NOT "${link_options}" STREQUAL "${standard_link_options}" OR emulator)
    return()
  endif()
  get_property(own_definitions TARGET ${name} PROPERTY COMPILE_DEFINITIONS)
  zarin_definitions_clash(clash "${definitions}" "${own_definitions}")
  if(clash)
    return()
  endif()
  get_property(sources TARGET ${name} PROPERTY SOURCES)
  get_property(folder TARGET ${name} PROPERTY SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${name} ${property})
      if(value)
        return()
      endif()
    endforeach()
  endforeach()
  get_property(libraries TARGET ${name} PROPERTY LINK_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(library MATCHES "::" AND NOT library MATCHES "^\\$<" AND NOT TARGET ${library})
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# The gathered program of TOP made of MEMBERS, with their DEFINITIONS: the members themselves
# are left out of the build.
function(zarin_gathered_program top members definitions)
  string(REGEX REPLACE "^tests/" "" short "${top}")
  string(REPLACE "/" "_" short "${short}")
  set(name zarin_${short}_tests)
  set(paths)
  set(alone)
  set(libraries)
  set(dependencies)
  foreach(member IN LISTS members)
    get_property(sources TARGET ${member} PROPERTY SOURCES)
    get_property(folder TARGET ${member} PROPERTY SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      list(APPEND paths ${path})
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${member} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        list(APPEND alone ${path})
      endif()
    endforeach()
    get_property(member_libraries TARGET ${member} PROPERTY LINK_LIBRARIES)
    list(APPEND libraries ${member_libraries})
    get_property(member_dependencies TARGET ${member} PROPERTY MANUALLY_ADDED_DEPENDENCIES)
    list(APPEND dependencies ${member_dependencies})
    set_target_properties(${member} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endforeach()
  get_property(unity_targets GLOBAL PROPERTY ZARIN_UNITY_TARGETS)
  list(REMOVE_ITEM unity_targets ${members})
  set_property(GLOBAL PROPERTY ZARIN_UNITY_TARGETS ${unity_targets})
  list(REMOVE_DUPLICATES paths)
  add_executable(${name} ${paths})
  if(alone)
    set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZARIN_WARNINGS})
  target_compile_definitions(${name} PRIVATE ${definitions})
  # Each member's libraries in its own order, its linker groups whole.
  target_link_libraries(${name} PRIVATE ${libraries})
  if(dependencies)
    list(REMOVE_DUPLICATES dependencies)
    add_dependencies(${name} ${dependencies})
  endif()
  zarin_test_compiling(${name})
  set(working_dir ${CMAKE_CURRENT_BINARY_DIR}/${short})
  file(MAKE_DIRECTORY ${working_dir})
  set_property(TARGET ${name} PROPERTY ZARIN_WORKING_DIRECTORY ${working_dir})
  zarin_note_sources(${name} ${paths})
  zarin_suite_tests(${name})
endfunction()

# zarin_fuzzer(NAME SOURCES f.cpp DEPS lib ...): a libFuzzer target, built only with ZARIN_FUZZ.
function(zarin_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT ZARIN_FUZZ)
    return()
  endif()
  list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_sanitizer_options.cpp)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_LIBS})
  zarin_note_sources(${name} ${ARG_SOURCES})
  add_dependencies(zarin_fuzzers ${name})
endfunction()

# Helper sources that several test programs list (fixtures, capture clients, a fuzz target's
# input reader) are compiled once per build: each program notes its sources, and once every
# folder is read (zarin_share_sources, at the end of the top folder) a source that two or more
# built programs list becomes an object library whose objects those programs link. It is
# compiled with the include folders and definitions of all of them; a source whose
# programs define a macro differently or ask for other compile options stays in each program.
function(zarin_note_sources name)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    string(MAKE_C_IDENTIFIER ${relative} key)
    set_property(GLOBAL APPEND PROPERTY ZARIN_SOURCE_USERS_${key} ${name})
    set_property(GLOBAL PROPERTY ZARIN_SOURCE_PATH_${key} ${path})
    set_property(GLOBAL APPEND PROPERTY ZARIN_NOTED_SOURCES ${key})
  endforeach()
endfunction()

function(zarin_share_sources)
  get_property(keys GLOBAL PROPERTY ZARIN_NOTED_SOURCES)
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    get_property(users GLOBAL PROPERTY ZARIN_SOURCE_USERS_${key})
    get_property(path GLOBAL PROPERTY ZARIN_SOURCE_PATH_${key})
    list(REMOVE_DUPLICATES users)
    list(LENGTH users count)
    if(count LESS 2)
      continue()
    endif()
    # Every program must compile the source alike: the same options, no macro two of them
    # define differently.
    set(definitions)
    set(alike TRUE)
    list(GET users 0 first)
    get_property(options TARGET ${first} PROPERTY COMPILE_OPTIONS)
    foreach(user IN LISTS users)
      get_property(user_options TARGET ${user} PROPERTY COMPILE_OPTIONS)
      if(NOT "${user_options}" STREQUAL "${options}")
        set(alike FALSE)
      endif()
      get_property(user_definitions TARGET ${user} PROPERTY COMPILE_DEFINITIONS)
      zarin_definitions_clash(clash "${definitions}" "${user_definitions}")
      if(clash)
        set(alike FALSE)
      endif()
      list(APPEND definitions ${user_definitions})
    endforeach()
    if(NOT alike)
      continue()
    endif()
    # The programs' include folders and definitions, with those their libraries pass on.
    set(shared zarin_shared_${key})
    add_library(${shared} OBJECT ${path})
    target_compile_options(${shared} PRIVATE ${options})
    foreach(user IN LISTS users)
      target_include_directories(${shared} PRIVATE $<TARGET_PROPERTY:${user},INCLUDE_DIRECTORIES>)
      target_compile_definitions(${shared} PRIVATE $<TARGET_PROPERTY:${user},COMPILE_DEFINITIONS>)
    endforeach()
    foreach(user IN LISTS users)
      get_property(sources TARGET ${user} PROPERTY SOURCES)
      get_property(folder TARGET ${user} PROPERTY SOURCE_DIR)
      set(kept)
      foreach(source IN LISTS sources)
        get_filename_component(source_path ${source} ABSOLUTE BASE_DIR ${folder})
        if(NOT source_path STREQUAL path)
          list(APPEND kept ${source})
        endif()
      endforeach()
      set_property(TARGET ${user} PROPERTY SOURCES ${kept})
      target_sources(${user} PRIVATE $<TARGET_OBJECTS:${shared}>)
    endforeach()
  endforeach()
endfunction()

# Compile options are kept once each, in their first place: the sanitizers come first, with
# their exclusions after them, whether the build asks for them or the fuzz targets do.
if(ZARIN_FUZZ)
  if(NOT ZARIN_SANITIZE)
    add_compile_options(${ZARIN_SANITIZER_FLAGS})
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(zarin_fuzzers)
endif()

set_property(GLOBAL PROPERTY ZARIN_LIBRARIES "")
set_property(GLOBAL PROPERTY ZARIN_PLATFORM_LIBS "")
set_property(GLOBAL PROPERTY ZARIN_NOTED_SOURCES "")
set_property(GLOBAL PROPERTY ZARIN_UNITY_TARGETS "")
set_property(GLOBAL PROPERTY ZARIN_GATHER_CANDIDATES "")
