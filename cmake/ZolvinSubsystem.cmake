# One static library per subsystem folder, built from every .cpp below it
# except the tests and fuzz targets; one GoogleTest binary per subsystem from
# its *_test.cpp; with ZOLVIN_FUZZ each *_fuzz.cpp is a target of the one
# libFuzzer program (tests/fuzz/CMakeLists.txt).
#
# A sub-folder with its own CMakeLists.txt (stats/index) is its own library:
# it calls zolvin_subsystem itself, under the folder's path with "_" for "/"
# (stats_index gives zolvin_stats_index and stats_index_tests), and its files
# are left out of the parent's library, tests and fuzz targets.
#
# zolvin_subsystem(NAME [DEPENDS lib...] [TEST_DEPENDS lib...] [TEST_SHARDS N]
#                  [TEST_LABELS word...]): TEST_SHARDS and TEST_LABELS go to the test
# program's registration (zolvin_register_tests below), e.g. the label slow for a program
# that runs for more than about 20 seconds.

# The layer order, lowest first (cmake/layers.txt), as library names: a library
# links only libraries of lower layers. Its tests and fuzz targets may link any.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt zolvin_layer_lines)
set(ZOLVIN_LAYERS "")
foreach(line ${zolvin_layer_lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
        string(REPLACE "/" "_" line ${line})
        list(APPEND ZOLVIN_LAYERS ${line})
    endif()
endforeach()

# Precompiled headers. Every file reads the standard headers that
# core/text/vstring.h and its neighbours include, tens of thousands of lines
# for a few lines of its own. They are compiled once per build tree into one
# precompiled header that every library reuses, and once more together with
# the test framework for every test program; the libraries never see the test
# framework's macros. A target that reuses a header is compiled with the same
# options as the one that made it (this file is included from the top folder,
# after the program-wide options); options a target adds on its own, such as
# -ffp-contract=off, are ones the compilers accept beside a precompiled header
# (CMake adds -Winvalid-pch for GCC, which would otherwise read the headers
# silently; clang refuses a header that does not fit).
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which shows a file
# that forgets one of its includes.
set(ZOLVIN_STANDARD_HEADERS
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <climits>
    <functional> <limits> <map> <memory> <new> <optional> <span> <string>
    <string_view> <utility> <vector>)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zolvin_precompiled.cpp
     CONTENT "// The source that the precompiled headers are made for.\n")
add_library(zolvin_precompiled_library OBJECT ${PROJECT_BINARY_DIR}/zolvin_precompiled.cpp)
target_precompile_headers(zolvin_precompiled_library PRIVATE ${ZOLVIN_STANDARD_HEADERS})
add_library(zolvin_precompiled_tests OBJECT ${PROJECT_BINARY_DIR}/zolvin_precompiled.cpp)
target_link_libraries(zolvin_precompiled_tests PRIVATE GTest::gtest)
target_precompile_headers(zolvin_precompiled_tests PRIVATE <gtest/gtest.h> ${ZOLVIN_STANDARD_HEADERS})
# The test programs' own files are compiled without optimisation: the code
# under test is the libraries', compiled as the program ships, and the test
# files, two thirds of a build's compile time, take a third as long at -O0
# (their running time does not change: they spend it in the libraries). Nor do
# they carry line tables where the build type gives them (the checking build):
# a test file's batch compiles 15 % faster without; a sanitizer's report still
# names a test's function, and every line of the libraries it passes through,
# and a test's failure names its file and line by itself.
# Nor do they handle exceptions: at -O0 every assertion's temporaries have a
# cleanup path for an exception, a fifth of a test batch's compile time. The
# few test files that throw or catch one (a command that throws, the
# out-of-memory paths) are listed in cmake/throwing_tests.txt and compiled with
# exceptions, into an object library of the subsystem's (NAME_throwing_tests)
# with a precompiled header of their own. An exception from the libraries still
# passes through a test's frames to the test framework, which reports it.
set(ZOLVIN_TEST_OPTIONS -O0 -g0 -fno-exceptions)
# Under the sanitizers the test files leave out UndefinedBehaviorSanitizer's null
# and alignment checks, which at -O0 guard every member access and call of a test
# body: a test batch compiles in a fifth less time (20.1 s against 15.4 s, its code
# 29 % smaller). Every other check stays, and the library files keep all of them.
# A test's null dereference still stops it with AddressSanitizer's report of the
# fault; an inline library function that the linker takes from a test file's copy
# loses these two checks alone.
if(ZOLVIN_SANITIZE OR ZOLVIN_FUZZ)
    list(APPEND ZOLVIN_TEST_OPTIONS -fno-sanitize=null,alignment)
endif()
target_compile_options(zolvin_precompiled_tests PRIVATE ${ZOLVIN_TEST_OPTIONS})
add_library(zolvin_precompiled_throwing_tests OBJECT ${PROJECT_BINARY_DIR}/zolvin_precompiled.cpp)
target_link_libraries(zolvin_precompiled_throwing_tests PRIVATE GTest::gtest)
target_precompile_headers(zolvin_precompiled_throwing_tests PRIVATE <gtest/gtest.h>
                          ${ZOLVIN_STANDARD_HEADERS})
target_compile_options(zolvin_precompiled_throwing_tests PRIVATE ${ZOLVIN_TEST_OPTIONS} -fexceptions)
# zolvin_read_list(VARIABLE NAME): the files named in cmake/NAME, the first word of each line
# (a line that starts with # is a comment). CMake configures again when the list changes; a
# name that is no file of the tree stops it.
function(zolvin_read_list variable name)
    set(list_file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    file(STRINGS ${list_file} lines REGEX "^[^#]")
    set(files "")
    foreach(line ${lines})
        string(REGEX REPLACE "[ \t].*" "" file "${line}")
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
            message(FATAL_ERROR "cmake/${name}: no file ${file}")
        endif()
        list(APPEND files ${file})
    endforeach()
    set(${variable} "${files}" PARENT_SCOPE)
endfunction()
zolvin_read_list(ZOLVIN_THROWING_TESTS throwing_tests.txt)
# zolvin_throwing_tests(FILES...): of the files of a test program made
# elsewhere (the desktop parity tests, the window library's tests), those
# listed in cmake/throwing_tests.txt are compiled with exceptions, alone and
# without the precompiled header (called in the folder that makes the program).
function(zolvin_throwing_tests)
    foreach(file ${ZOLVIN_THROWING_TESTS})
        if(${PROJECT_SOURCE_DIR}/${file} IN_LIST ARGN)
            set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} APPEND PROPERTY
                         COMPILE_OPTIONS -fexceptions)
            set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES
                SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
# A test file that computes its own reference at length (a plain loop over hundreds of thousands
# of observations beside the library's) spends its running time in its own code, where -O0
# costs many times the compile time it saves: the files listed in cmake/optimised_tests.txt are
# compiled with the libraries' optimisation level (ZOLVIN_OPTIMISED_LEVEL where it is set,
# below), alone and without the precompiled header (made at -O0).
zolvin_read_list(ZOLVIN_OPTIMISED_TESTS optimised_tests.txt)
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
string(REGEX MATCHALL "-O[0-9sgz]?" library_levels "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
set(ZOLVIN_LIBRARY_LEVEL "")
if(library_levels)
    list(GET library_levels -1 ZOLVIN_LIBRARY_LEVEL)
endif()

# ZOLVIN_OPTIMISED_LEVEL (the checking build of the test command sets -O1, its build type
# -O0): the library files listed in cmake/optimised_sources.txt, those whose code the tests run
# for long (the expression interpreter, the series and matrix kernels, the Kalman filter), are
# compiled at this level, and so are the test files of cmake/optimised_tests.txt; every other
# file keeps the build type's level. Under the sanitizers a file compiles in a third of the
# time at -O0 (at -O1 the optimiser and the code generator work over every check inserted) and
# the checks find as much; most of the code runs for a small share of the tests' time, while a
# file whose code runs long costs the tests more at -O0 than its compile saves. A library's
# listed files make a library of objects of their own (NAME_optimised), compiled in batches as
# the others, whose objects go into the library.
set(ZOLVIN_OPTIMISED_LEVEL "" CACHE STRING
    "Optimisation level of the files of cmake/optimised_sources.txt (empty: the build type's)")
zolvin_read_list(ZOLVIN_OPTIMISED_SOURCES optimised_sources.txt)
if(ZOLVIN_OPTIMISED_LEVEL)
    set(ZOLVIN_TEST_FILE_LEVEL ${ZOLVIN_OPTIMISED_LEVEL})
else()
    set(ZOLVIN_TEST_FILE_LEVEL ${ZOLVIN_LIBRARY_LEVEL})
endif()

# The fuzzer's coverage instrumentation (ZOLVIN_FUZZ): a counter at every branch and a
# callback at every comparison, which steer the fuzz targets towards new paths. It is worth
# its cost only in the code the targets reach. The libraries listed here hold it: the readers
# of files, workfiles and databases, the command and expression parsers, the layers under them,
# and the libraries of every object kind a workfile or database record can hold (equations,
# systems, models, VARs, state spaces, graphs, matrices), whose records and views the readers
# load and print. The others (the statistics and unit-root tests, the categorical tables,
# seasonal adjustment, the array expressions, graph specifications, the network layer, the Qt
# layer and the test helpers) no target reaches. Within the listed libraries only the files a
# target runs carry it, those of cmake/fuzz_reached_sources.txt: less than half of their files
# (the estimators, views and dialogs of each object kind are never run by a reader). Elsewhere
# the instrumentation would only lengthen the compile (a library batch by a quarter at -O0)
# and every checking test that runs the code. The list comes from a libFuzzer run of each
# target with -print_coverage=1 over its corpus (tests/fuzz/reached_sources.sh), in a tree
# configured with ZOLVIN_FUZZ_EVERY_FILE=ON, where every file of the listed libraries carries
# the instrumentation. Every library stays under the sanitizers; the test programs never carry
# the instrumentation. A library that holds fuzz targets must be listed.
#
# The instrumented files reuse a precompiled header made with the same option: clang refuses
# one made without it.
option(ZOLVIN_FUZZ_EVERY_FILE
       "Instrument every file of the ZOLVIN_FUZZ_INSTRUMENTED libraries, not only those of cmake/fuzz_reached_sources.txt"
       OFF)
zolvin_read_list(ZOLVIN_FUZZ_REACHED fuzz_reached_sources.txt)
set(ZOLVIN_FUZZ_INSTRUMENTED
    platform core database_databank foreign_transfer stats_index statespace_specline numeric
    workfile series expr model_equation_set command output equation model system var statespace
    database graph foreign shell)
foreach(name ${ZOLVIN_FUZZ_INSTRUMENTED})
    if(NOT name IN_LIST ZOLVIN_LAYERS)
        message(FATAL_ERROR "ZOLVIN_FUZZ_INSTRUMENTED: ${name} is not a layer in cmake/layers.txt")
    endif()
endforeach()
# A library reuses the precompiled header made with its own options: with or without the
# fuzzer's instrumentation, at the build type's level or at ZOLVIN_OPTIMISED_LEVEL.
set(precompiled_variants "")
if(ZOLVIN_FUZZ)
    list(APPEND precompiled_variants fuzz)
endif()
if(ZOLVIN_OPTIMISED_LEVEL)
    list(APPEND precompiled_variants optimised)
    if(ZOLVIN_FUZZ)
        list(APPEND precompiled_variants fuzz_optimised)
    endif()
endif()
foreach(variant ${precompiled_variants})
    set(target zolvin_precompiled_${variant}_library)
    add_library(${target} OBJECT ${PROJECT_BINARY_DIR}/zolvin_precompiled.cpp)
    target_precompile_headers(${target} PRIVATE ${ZOLVIN_STANDARD_HEADERS})
    if(variant MATCHES "fuzz")
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(variant MATCHES "optimised")
        target_compile_options(${target} PRIVATE ${ZOLVIN_OPTIMISED_LEVEL})
    endif()
endforeach()

zolvin_read_list(ZOLVIN_UNITY_ALONE unity_alone.txt)

# How CTest runs a test program: once, with all its tests, in every build tree. A program's
# start costs more than most of its tests (in the checking build the sanitizers' start and
# leak check at exit, everywhere CTest's own bookkeeping per entry), and there are a couple of
# thousand tests. A failing test is still named: `ctest --output-on-failure` shows the
# program's report, which lists the failures alone, and the program runs one test with
# --gtest_filter=NAME. -DZOLVIN_TEST_EACH=ON registers each test on its own instead, for
# `ctest -R NAME`.
#
# zolvin_register_tests(PROGRAM [SHARDS N] [LABELS WORD...] [PROPERTIES ...]): a program that
# runs for long is split into N shards (GoogleTest's own sharding: each runs every Nth test),
# registered as PROGRAM/1 .. PROGRAM/N, which CTest runs side by side. The labels are added to
# "unit"; the properties are CTest's.
# zolvin_slow_first(TEST...): a test labelled slow (one that runs for more than about 20
# seconds) is started before the others. CTest runs the tests side by side in the order of
# their cost, which it learns from the runs before; a fresh build tree has none, and a slow
# test started last would run alone at the end.
function(zolvin_slow_first)
    foreach(test ${ARGN})
        get_test_property(${test} LABELS labels)
        if("slow" IN_LIST labels)
            set_tests_properties(${test} PROPERTIES COST 1000)
        endif()
    endforeach()
endfunction()
option(ZOLVIN_TEST_EACH "Register each test of a test program with CTest on its own" OFF)
function(zolvin_register_tests program)
    cmake_parse_arguments(ARG "" "SHARDS" "LABELS;PROPERTIES;DISCOVER" ${ARGN})
    set(labels unit ${ARG_LABELS})
    if(ZOLVIN_TEST_EACH)
        gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 ${ARG_DISCOVER}
                             PROPERTIES LABELS "${labels}" ${ARG_PROPERTIES})
        return()
    endif()
    if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
        add_test(NAME ${program} COMMAND ${program} --gtest_brief=1)
        set_tests_properties(${program} PROPERTIES LABELS "${labels}" ${ARG_PROPERTIES})
        zolvin_slow_first(${program})
        return()
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        add_test(NAME ${program}/${number} COMMAND ${program} --gtest_brief=1)
        set_tests_properties(${program}/${number} PROPERTIES LABELS "${labels}" ${ARG_PROPERTIES})
        set_property(TEST ${program}/${number} APPEND PROPERTY ENVIRONMENT
                     GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
        zolvin_slow_first(${program}/${number})
    endforeach()
endfunction()

# zolvin_take_listed(FILES LISTED TAKEN): moves from the list variable FILES (full paths) into
# TAKEN the files whose path from the repository root is in the list variable LISTED.
function(zolvin_take_listed files listed taken)
    set(found "")
    set(rest "")
    foreach(file ${${files}})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
        if(relative IN_LIST ${listed})
            list(APPEND found ${file})
        else()
            list(APPEND rest ${file})
        endif()
    endforeach()
    set(${files} "${rest}" PARENT_SCOPE)
    set(${taken} "${found}" PARENT_SCOPE)
endfunction()

# zolvin_library_objects(NAME VARIANT FILES OPTIONS): FILES of the library zolvin_NAME compiled
# with OPTIONS after the library's own options, definitions, include folders and libraries
# (those its CMakeLists.txt adds after zolvin_subsystem among them), as the object library
# zolvin_NAME_VARIANT with the precompiled header zolvin_precompiled_VARIANT_library; the
# objects go into the library. Nothing when FILES is empty.
function(zolvin_library_objects name variant files options)
    if(NOT files)
        return()
    endif()
    set(objects zolvin_${name}_${variant})
    add_library(${objects} OBJECT ${files})
    target_compile_options(${objects} PRIVATE
        $<TARGET_PROPERTY:zolvin_${name},COMPILE_OPTIONS> ${options})
    target_compile_definitions(${objects} PRIVATE
        $<TARGET_PROPERTY:zolvin_${name},COMPILE_DEFINITIONS>)
    target_include_directories(${objects} PRIVATE
        $<TARGET_PROPERTY:zolvin_${name},INCLUDE_DIRECTORIES>)
    target_link_libraries(${objects} PRIVATE $<TARGET_PROPERTY:zolvin_${name},LINK_LIBRARIES>)
    target_precompile_headers(${objects} REUSE_FROM zolvin_precompiled_${variant}_library)
    target_sources(zolvin_${name} PRIVATE $<TARGET_OBJECTS:${objects}>)
endfunction()

# zolvin_test_objects(OBJECTS NAME PRECOMPILED FILES... DEPENDS... OPTIONS...): test files of the
# subsystem NAME compiled into the object library OBJECTS, for the test programs that link it,
# with the test files' options and then OPTIONS, and the precompiled header of PRECOMPILED.
function(zolvin_test_objects objects name precompiled)
    cmake_parse_arguments(ARG "" "" "FILES;DEPENDS;OPTIONS" ${ARGN})
    add_library(${objects} OBJECT ${ARG_FILES})
    target_link_libraries(${objects} PRIVATE zolvin_${name} ${ARG_DEPENDS} GTest::gtest)
    target_compile_definitions(${objects} PRIVATE ZOLVIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_precompile_headers(${objects} REUSE_FROM ${precompiled})
    target_compile_options(${objects} PRIVATE ${ZOLVIN_TEST_OPTIONS} ${ARG_OPTIONS})
endfunction()

function(zolvin_subsystem name)
    cmake_parse_arguments(ARG "" "TEST_SHARDS" "DEPENDS;TEST_DEPENDS;TEST_LABELS" ${ARGN})
    list(FIND ZOLVIN_LAYERS ${name} own_rank)
    if(own_rank LESS 0)
        message(FATAL_ERROR "zolvin_${name}: ${name} is not a layer in cmake/layers.txt")
    endif()
    foreach(dependency ${ARG_DEPENDS})
        if(dependency MATCHES "^zolvin_(.+)$")
            list(FIND ZOLVIN_LAYERS ${CMAKE_MATCH_1} rank)
            if(rank LESS 0 OR NOT rank LESS own_rank)
                message(FATAL_ERROR "zolvin_${name} may not link ${dependency}: "
                                    "only lower layers (cmake/layers.txt)")
            endif()
        endif()
    endforeach()

    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE own_libraries CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    set(own_folders "")
    foreach(list_file ${own_libraries})
        get_filename_component(folder ${list_file} DIRECTORY)
        list(APPEND own_folders ${folder}/)
    endforeach()
    # With the unity build (CMAKE_UNITY_BUILD, set by the Makefile's test
    # command) the files of a target are compiled a batch at a time, which
    # reads the shared headers once per batch. A file whose file-local names
    # clash with another file's in one batch is compiled alone: it is listed
    # in cmake/unity_alone.txt.
    if(CMAKE_UNITY_BUILD)
        foreach(file ${ZOLVIN_UNITY_ALONE})
            set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES
                                        SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
    endif()
    set(sources "")
    set(tests "")
    set(fuzzers "")
    foreach(file ${all_sources})
        set(elsewhere FALSE)
        foreach(folder ${own_folders})
            string(FIND "${file}" "${folder}" position)
            if(position EQUAL 0)
                set(elsewhere TRUE)
            endif()
        endforeach()
        if(elsewhere)
            continue()
        elseif(file MATCHES "_test\\.cpp$")
            list(APPEND tests ${file})
        elseif(file MATCHES "_fuzz\\.cpp$")
            list(APPEND fuzzers ${file})
        elseif(NOT file MATCHES "/main\\.cpp$")
            list(APPEND sources ${file})
        endif()
    endforeach()
    # A library's files in up to four groups, by the optimisation level (the files of
    # cmake/optimised_sources.txt at ZOLVIN_OPTIMISED_LEVEL) and the fuzzer's instrumentation
    # (the files of cmake/fuzz_reached_sources.txt in the ZOLVIN_FUZZ_INSTRUMENTED libraries):
    # the library's own files, and an object library for each other group, whose objects go
    # into the library.
    set(optimised "")
    if(ZOLVIN_OPTIMISED_LEVEL)
        zolvin_take_listed(sources ZOLVIN_OPTIMISED_SOURCES optimised)
    endif()
    set(reached "")
    set(reached_optimised "")
    if(ZOLVIN_FUZZ AND name IN_LIST ZOLVIN_FUZZ_INSTRUMENTED)
        if(ZOLVIN_FUZZ_EVERY_FILE)
            set(reached ${sources})
            set(sources "")
            set(reached_optimised ${optimised})
            set(optimised "")
        else()
            zolvin_take_listed(sources ZOLVIN_FUZZ_REACHED reached)
            zolvin_take_listed(optimised ZOLVIN_FUZZ_REACHED reached_optimised)
        endif()
    endif()
    # A layer without sources yet is an interface library: callers can link it
    # in its place in the order before it holds code.
    if(sources OR optimised OR reached OR reached_optimised)
        add_library(zolvin_${name} STATIC ${sources})
        target_precompile_headers(zolvin_${name} REUSE_FROM zolvin_precompiled_library)
        zolvin_library_objects(${name} optimised "${optimised}" "${ZOLVIN_OPTIMISED_LEVEL}")
        zolvin_library_objects(${name} fuzz "${reached}" -fsanitize=fuzzer-no-link)
        zolvin_library_objects(${name} fuzz_optimised "${reached_optimised}"
                               "-fsanitize=fuzzer-no-link;${ZOLVIN_OPTIMISED_LEVEL}")
        set(scope PUBLIC)
    else()
        add_library(zolvin_${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    # Every folder includes as "folder/...", from the one repository root, so
    # the include path cannot hide higher layers: tests/layering/check_layers.sh does.
    target_include_directories(zolvin_${name} ${scope} ${PROJECT_SOURCE_DIR})
    target_link_libraries(zolvin_${name} ${scope} ${ARG_DEPENDS})
    # The window tests that the desktop program runs once more over Qt
    # (ZOLVIN_DESKTOP_PARITY_TESTS, platform/ui/qt) are compiled once, into an
    # object library that both test programs link.
    set(parity "")
    if(ZOLVIN_GUI)
        zolvin_take_listed(tests ZOLVIN_DESKTOP_PARITY_TESTS parity)
    endif()
    if(parity)
        zolvin_test_objects(${name}_parity_tests ${name} zolvin_precompiled_tests
                            FILES ${parity} DEPENDS ${ARG_TEST_DEPENDS})
        zolvin_throwing_tests(${parity})
    endif()
    zolvin_take_listed(tests ZOLVIN_THROWING_TESTS throwing)
    if(throwing AND NOT tests)
        message(FATAL_ERROR "${name}: the test files of cmake/throwing_tests.txt need a test "
                            "file that is not listed beside them")
    endif()
    if(tests)
        add_executable(${name}_tests ${tests})
        if(parity)
            target_link_libraries(${name}_tests PRIVATE ${name}_parity_tests)
        endif()
        if(throwing)
            zolvin_test_objects(${name}_throwing_tests ${name} zolvin_precompiled_throwing_tests
                                FILES ${throwing} DEPENDS ${ARG_TEST_DEPENDS} OPTIONS -fexceptions)
            target_link_libraries(${name}_tests PRIVATE ${name}_throwing_tests)
        endif()
        target_link_libraries(${name}_tests PRIVATE zolvin_${name} ${ARG_TEST_DEPENDS}
                              GTest::gtest GTest::gtest_main)
        # The repository root, for tests that read a fixture file beside their
        # source: __FILE__ can be relative to the build folder (ccache with a
        # base folder makes it so).
        target_compile_definitions(${name}_tests PRIVATE
                                   ZOLVIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        # The test framework's header is read once per build tree instead of
        # once per test file: it is most of a test file's compile time.
        target_precompile_headers(${name}_tests REUSE_FROM zolvin_precompiled_tests)
        target_compile_options(${name}_tests PRIVATE ${ZOLVIN_TEST_OPTIONS})
        if(ZOLVIN_TEST_FILE_LEVEL)
            foreach(file ${ZOLVIN_OPTIMISED_TESTS})
                if(${PROJECT_SOURCE_DIR}/${file} IN_LIST tests OR
                   ${PROJECT_SOURCE_DIR}/${file} IN_LIST throwing)
                    set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} APPEND PROPERTY
                                 COMPILE_OPTIONS ${ZOLVIN_TEST_FILE_LEVEL})
                    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES
                        SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
                endif()
            endforeach()
        endif()
        # Test files are compiled at -O0, where reading the headers is most of
        # a file's cost: they go in batches twice the libraries' size.
        if(CMAKE_UNITY_BUILD)
            set_target_properties(${name}_tests PROPERTIES UNITY_BUILD_BATCH_SIZE 32)
        endif()
        zolvin_register_tests(${name}_tests SHARDS ${ARG_TEST_SHARDS} LABELS ${ARG_TEST_LABELS})
    endif()
    # With ZOLVIN_FUZZ each NAME_fuzz.cpp is the fuzz target NAME_fuzz of the one libFuzzer
    # program zolvin_fuzz (tests/fuzz/CMakeLists.txt), which links what the subsystem's tests
    # link.
    if(ZOLVIN_FUZZ)
        foreach(file ${fuzzers})
            set_property(GLOBAL APPEND PROPERTY ZOLVIN_FUZZ_SOURCES ${file})
        endforeach()
        if(fuzzers AND NOT name IN_LIST ZOLVIN_FUZZ_INSTRUMENTED)
            message(FATAL_ERROR "zolvin_${name} holds fuzz targets: it belongs in "
                                "ZOLVIN_FUZZ_INSTRUMENTED")
        endif()
        if(fuzzers)
            zolvin_fuzz_link(zolvin_${name} ${ARG_TEST_DEPENDS})
        endif()
    endif()
endfunction()

# zolvin_normal_build_only(PROGRAM TEST...): tests of the unit-test program PROGRAM left out
# of the checking builds (the sanitizers, the fuzzer's instrumentation, ThreadSanitizer), each
# for the reason given beside the call: what the checks would watch in it runs under them in
# other tests over the same code, and the normal build runs it.
function(zolvin_normal_build_only program)
    if((ZOLVIN_SANITIZE OR ZOLVIN_FUZZ OR ZOLVIN_TSAN) AND TEST ${program})
        list(JOIN ARGN ":" tests)
        set_property(TEST ${program} APPEND PROPERTY ENVIRONMENT GTEST_FILTER=-${tests})
    endif()
endfunction()

# zolvin_fuzz_link(LIBRARY...): libraries the fuzz program zolvin_fuzz links besides those of
# the subsystems that hold fuzz targets, for a target that reads what higher layers write.
function(zolvin_fuzz_link)
    set_property(GLOBAL APPEND PROPERTY ZOLVIN_FUZZ_LIBRARIES ${ARGN})
endfunction()

# zolvin_link_optimised_first(): in a build with ZOLVIN_OPTIMISED_LEVEL, every program links the
# optimised objects of the libraries it uses (NAME_optimised, NAME_fuzz_optimised) ahead of its
# own files. An inline function of a header (a small accessor, a template of the standard
# library) is compiled into every file that calls it and not inlined, and the linker keeps the
# copy of the first file it reads: the program's own files, unoptimised test files, came first,
# so that the optimised library files ran the test files' unoptimised copies of what they call
# (a test program's tests took a fifth longer for it). Read first, the optimised files' copies
# are the ones kept. The objects stay in their libraries as well, where the linker finds them
# defined already.
function(zolvin_targets_below directory variable)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(folder ${folders})
        zolvin_targets_below(${folder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# zolvin_linked_libraries(TARGET VARIABLE): the project's libraries TARGET links, directly or
# through others.
function(zolvin_linked_libraries target variable)
    set(found "")
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libraries ${current} ${property})
            if(NOT libraries)
                continue()
            endif()
            foreach(library ${libraries})
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
                if(TARGET ${library} AND library MATCHES "^zolvin_" AND
                   NOT library IN_LIST found)
                    list(APPEND found ${library})
                    list(APPEND pending ${library})
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${variable} ${found} PARENT_SCOPE)
endfunction()

function(zolvin_link_optimised_first)
    if(NOT ZOLVIN_OPTIMISED_LEVEL)
        return()
    endif()
    zolvin_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            continue()
        endif()
        zolvin_linked_libraries(${target} libraries)
        set(objects "")
        foreach(library ${libraries})
            foreach(variant optimised fuzz_optimised)
                if(TARGET ${library}_${variant})
                    list(APPEND objects $<TARGET_OBJECTS:${library}_${variant}>)
                endif()
            endforeach()
        endforeach()
        if(objects)
            target_link_options(${target} BEFORE PRIVATE ${objects})
        endif()
    endforeach()
endfunction()
