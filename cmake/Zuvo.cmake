# Helpers shared by every folder of the build.

# Installed layout: programs, and the files that ship beside them, in bin/;
# our shared libraries in lib/. Each finds the libraries relative to its own
# place, so an installed tree works wherever its prefix is.
include(GNUInstallDirs)
file(RELATIVE_PATH ZUVO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
# The package's flat program folder holds programs and libraries side by
# side: the second entry serves it with the same binary.
set(ZUVO_PROGRAM_INSTALL_RPATH "$ORIGIN/${ZUVO_BIN_TO_LIB}:$ORIGIN")

# zuvo_install_library(<name>): installs a shared library of ours with a run
# path to the libraries beside it.
function(zuvo_install_library name)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# zuvo_program(<name> SOURCES ... [LINKS ...])
# A program that users run: built into the build's bin/ and installed into
# the prefix's bin/ with a run path to the prefix's lib/.
function(zuvo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "${ZUVO_PROGRAM_INSTALL_RPATH}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# zuvo_ship_beside_programs(FILE...)
# Files the programs find beside their executable: copied into the build's
# bin/ and installed into the prefix's bin/.
function(zuvo_ship_beside_programs)
  foreach(file IN LISTS ARGN)
    get_filename_component(absolute ${file} ABSOLUTE)
    get_filename_component(leaf ${file} NAME)
    configure_file(${absolute} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${leaf} COPYONLY)
    install(FILES ${absolute} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# zuvo_platform_library(<name> SOURCES ... [LINKS ...])
# A platform area: a shared library with default visibility, so that its
# process-wide state (handle tables, named-object registries, thread records)
# exists once per process however many deliverables call it.
# The sanitizer trees, built only by CI and cold on a new machine, compile
# each platform area in batches (unity build): its files' file-local names
# are unique within the area. The other libraries keep one file per unit:
# their files repeat file-local names by design (FILE_ID and the like). The
# optimised tree keeps one file per unit too: at -O2 a batch costs GCC more
# than its eight files alone.
option(ZUVO_UNITY_PLATFORM "Compile each platform area's files in batches (unity build)" OFF)

function(zuvo_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  if(ZUVO_UNITY_PLATFORM)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes a batched source file for a header and warns where a class
    # of its own holds a file-local type; in a source file that is no fault.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  zuvo_install_library(${name})
endfunction()

# The sanitizer tree compiles the deliverable libraries named here in
# batches too: their files share no file-local name, or a file that does is
# kept out of the batches (SKIP_UNITY_BUILD_INCLUSION in its folder). The
# other libraries define FILE_ID and their trace messages' ids at file scope
# in every file; a library with one file gains nothing.
option(ZUVO_UNITY_LIBRARIES "Compile the deliverable libraries of ZUVO_UNITY_LIBRARY_NAMES in batches (unity build)" OFF)
set(ZUVO_UNITY_LIBRARY_NAMES GUI Hessian OsBridge Utils HotspotGate ChatLink VariantKit)

function(zuvo_unity_library target name)
  if(ZUVO_UNITY_LIBRARIES AND "${name}" IN_LIST ZUVO_UNITY_LIBRARY_NAMES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# zuvo_deliverable_library(<Name> <EXPORT_MACRO_DEFINE> [OBJECT_LIBRARY] SOURCES ... [LINKS ...])
# A deliverable shared library; symbols are hidden unless exported with its API macro.
# With OBJECT_LIBRARY the sources are compiled once into <Name>_objects, from
# which the shared library is linked; the deliverable's test binaries link
# <Name>_objects too, and so reach its hidden classes (and its src/ headers)
# without a second compilation.
function(zuvo_deliverable_library name export_define)
  cmake_parse_arguments(A "OBJECT_LIBRARY" "" "SOURCES;LINKS" ${ARGN})
  if(A_OBJECT_LIBRARY)
    add_library(${name}_objects OBJECT ${A_SOURCES})
    target_compile_definitions(${name}_objects PRIVATE ${export_define})
    target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                                      ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}_objects PUBLIC ${A_LINKS})
    zuvo_unity_library(${name}_objects ${name})
    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
    zuvo_install_library(${name})
    return()
  endif()
  add_library(${name} SHARED ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE ${export_define})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  zuvo_unity_library(${name} ${name})
  zuvo_install_library(${name})
endfunction()

# How a test binary's own sources compile. Most of a test file's compile
# time is GoogleTest's and GoogleMock's templates: unoptimised they compile
# three times faster than optimised, and the product's code they test keeps
# its tree's own flags. The sanitizer trees keep line tables, so that their
# reports name the test's lines; the optimised tree, whose failures GoogleTest
# reports by file and line itself, writes no debug information for test code
# (a tenth of its compile time). Give "-O0;-g" (or nothing) for locals of test
# code in a debugger.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(zuvo_test_flags -O0 -gline-tables-only)
elseif(ZUVO_SANITIZE OR ZUVO_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(zuvo_test_flags -O0 -g1)
else()
  set(zuvo_test_flags -O0 -g0)
endif()
set(ZUVO_TEST_COMPILE_OPTIONS "${zuvo_test_flags}" CACHE STRING "Compile options of the test binaries' own sources")
# A tree configured before follows a changed default, unless it was set by
# hand (trees made before the default was recorded had "-O0;-g1").
if(DEFINED ZUVO_TEST_COMPILE_OPTIONS_DEFAULT)
  set(zuvo_previous_test_flags "${ZUVO_TEST_COMPILE_OPTIONS_DEFAULT}")
else()
  set(zuvo_previous_test_flags "-O0;-g1")
endif()
if("${ZUVO_TEST_COMPILE_OPTIONS}" STREQUAL "${zuvo_previous_test_flags}")
  set(ZUVO_TEST_COMPILE_OPTIONS "${zuvo_test_flags}" CACHE STRING "Compile options of the test binaries' own sources" FORCE)
endif()
set(ZUVO_TEST_COMPILE_OPTIONS_DEFAULT "${zuvo_test_flags}" CACHE INTERNAL "The tree's default test compile options")

# Test binaries compile a few of their files as one unit: GoogleTest's and
# GoogleMock's templates then compile once per batch instead of once per
# file. A test file's file-local names must therefore be unique within its
# binary. Turn it off to find which file a compile error belongs to.
option(ZUVO_UNITY_TESTS "Compile each test binary's files in batches (unity build)" ON)
set(ZUVO_UNITY_TEST_BATCH 8 CACHE STRING "Test files per unity batch")

# The headers every test binary precompiles with clang (zuvo_test).
set(ZUVO_TEST_PRECOMPILED_HEADERS
    <gmock/gmock.h> <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <functional>
    <map> <memory> <mutex> <set> <string> <thread> <vector>)

# The program that owns the test binaries' shared precompiled header. Clang
# takes a precompiled header only where the language options (position-
# independent executable code, -pthread), the compile options and the macros
# it saw match: so it is a program with the test binaries' own options and only
# GoogleTest's macros; a test binary's further macros (fixture folders and
# the like) are simply defined after it.
function(zuvo_test_precompiled_headers_owner)
  if(TARGET zuvo_test_pch)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/zuvo_test_pch_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "// Generated by the build: the owner of the test binaries' precompiled header.\nint main() { return 0; }\n")
  add_executable(zuvo_test_pch ${main})
  target_link_libraries(zuvo_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(zuvo_test_pch PRIVATE ${ZUVO_TEST_COMPILE_OPTIONS} -pthread)
  target_precompile_headers(zuvo_test_pch PRIVATE ${ZUVO_TEST_PRECOMPILED_HEADERS})
  # Not a program of ours: kept out of bin/.
  set_target_properties(zuvo_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-pch)
endfunction()

# zuvo_test(<target> LABELS ... SOURCES ... LINKS ... [FIXTURES ...] [RESOURCE_LOCK ...])
# One GoogleTest binary per subsystem, registered with CTest and labelled by
# its top folder and its kind. FIXTURES names CTest fixtures every case
# requires (an expensive peer started once for the binary by a setup test);
# RESOURCE_LOCK names resources its cases hold one at a time.
function(zuvo_test target)
  cmake_parse_arguments(A "" "" "LABELS;SOURCES;LINKS;FIXTURES;RESOURCE_LOCK" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LINKS} zuvo_test_support GTest::gtest GTest::gmock)
  # With clang, GoogleTest's and GoogleMock's headers are parsed once for the
  # whole tree (a test file then compiles in about half the time), not once
  # per test binary. GCC gains nothing: loading its 120 MB header image costs
  # what parsing saves.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    zuvo_test_precompiled_headers_owner()
    target_precompile_headers(${target} REUSE_FROM zuvo_test_pch)
    # Some libraries ask for -pthread and others do not: every test binary
    # compiles with it, as the header was.
    target_compile_options(${target} PRIVATE -pthread)
  endif()
  target_compile_options(${target} PRIVATE ${ZUVO_TEST_COMPILE_OPTIONS})
  if(ZUVO_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZUVO_UNITY_TEST_BATCH})
  endif()
  # CI's sanitizer stage runs the unit tests alone, so it builds only their
  # binaries (zuvo_unit_tests, with the fuzz targets: the "asan-unit" build
  # preset), not every integration test binary and the programs they start.
  # A test that runs or loads a file the build makes (a program, a bundle)
  # names its target with add_dependencies, or that build lacks it.
  if("unit" IN_LIST A_LABELS)
    if(NOT TARGET zuvo_unit_tests)
      add_custom_target(zuvo_unit_tests)
    endif()
    add_dependencies(zuvo_unit_tests ${target})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  # Labels are set after discovery by a script of our own, since a list
  # passed through discovery's properties loses its separators.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  # Tests on an X display share its focus, pointer and tray: one at a time,
  # also under a parallel ctest.
  set(locks ${A_RESOURCE_LOCK})
  if("x11" IN_LIST A_LABELS)
    list(APPEND locks x11_display)
  endif()
  set(extra "")
  if(locks)
    set(extra "${extra} RESOURCE_LOCK \"${locks}\"")
  endif()
  if(A_FIXTURES)
    set(extra "${extra} FIXTURES_REQUIRED \"${A_FIXTURES}\"")
  endif()
  file(WRITE ${label_script}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${A_LABELS}\"${extra})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# Adds every child folder that has a CMakeLists.txt, so a new area or
# deliverable needs no edit of its parent's list.
function(zuvo_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The sources of a folder's src/ (and of nothing else).
function(zuvo_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Version records. Every program and shared library of ours carries one
# record in its ".zuvo_version" section (platform/VersionRecord.h), read back
# as its version resource. Called once at the end of the top folder.
set(ZUVO_FILE_VERSION "3.9.3.0" CACHE STRING "Four-part version written into every binary's version record")
function(zuvo_attach_version_records)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${t})
  endwhile()
  string(REPLACE "." ";" parts "${ZUVO_FILE_VERSION}")
  list(GET parts 0 v0)
  list(GET parts 1 v1)
  list(GET parts 2 v2)
  list(GET parts 3 v3)
  math(EXPR ms "(${v0} << 16) | ${v1}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR ls "(${v2} << 16) | ${v3}" OUTPUT_FORMAT HEXADECIMAL)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR NOT (type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY"))
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      set(ftype 0x1)
    else()
      set(ftype 0x2)
    endif()
    # The description is the target's name unless the target names its own.
    get_target_property(description ${target} ZUVO_FILE_DESCRIPTION)
    if(NOT description)
      set(description ${target})
    endif()
    set(out ${CMAKE_BINARY_DIR}/version/${target}_version.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated by the build: the version record of ${target}.
#include \"${CMAKE_SOURCE_DIR}/platform/shell/include/platform/VersionRecord.h\"
// The section holds the record alone: clang's address checks would pad it.
#if defined(__clang__)
__attribute__((no_sanitize(\"address\")))
#endif
__attribute__((section(\".zuvo_version\"), used)) static const ZuvoVersionRecord kZuvoVersionRecord = {
    \"ZUVOVER\",
    {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, ${ms}u, ${ls}u, ${ms}u, ${ls}u, VS_FFI_FILEFLAGSMASK, 0u,
     VOS_NT_WINDOWS32, ${ftype}u, 0u, 0u, 0u},
    0x0409, 1252,
    u\"Telvora\", u\"${description}\", u\"Zuvo\", u\"${ZUVO_FILE_VERSION}\", u\"${ZUVO_FILE_VERSION}\", u\"Telvora\",
};
" @ONLY)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()

# zuvo_resources(<target> <OUTPUT bundle-file | OWN> SOURCES ...)
# Compiles resource sources with zuvo-rc: into a bundle file in the build's
# bin/ (made before <target>), or with OWN into <target> itself as the
# program's own resources.
function(zuvo_resources target)
  cmake_parse_arguments(A "OWN" "OUTPUT" "SOURCES" ${ARGN})
  set(sources)
  foreach(s IN LISTS A_SOURCES)
    get_filename_component(absolute ${s} ABSOLUTE)
    list(APPEND sources ${absolute})
  endforeach()
  if(A_OWN)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    add_custom_command(OUTPUT ${out} COMMAND zuvo-rc --cpp -o ${out} ${sources}
      DEPENDS zuvo-rc ${sources} COMMENT "Compiling the resources of ${target}" VERBATIM)
    target_sources(${target} PRIVATE ${out})
    target_link_libraries(${target} PRIVATE zuvo_platform_res)
  else()
    set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${A_OUTPUT})
    add_custom_command(OUTPUT ${out} COMMAND zuvo-rc -o ${out} ${sources}
      DEPENDS zuvo-rc ${sources} COMMENT "Compiling ${A_OUTPUT}" VERBATIM)
    add_custom_target(${target}_${A_OUTPUT}_bundle DEPENDS ${out})
    add_dependencies(${target} ${target}_${A_OUTPUT}_bundle)
  endif()
endfunction()
