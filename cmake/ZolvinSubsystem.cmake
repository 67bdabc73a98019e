# One static library per subsystem folder, built from every .cpp below it
# except the tests and fuzz targets; one GoogleTest binary per subsystem from
# its *_test.cpp; with ZOLVIN_FUZZ one libFuzzer program per *_fuzz.cpp.
function(zolvin_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(sources "")
    set(tests "")
    set(fuzzers "")
    foreach(file ${all_sources})
        if(file MATCHES "_test\\.cpp$")
            list(APPEND tests ${file})
        elseif(file MATCHES "_fuzz\\.cpp$")
            list(APPEND fuzzers ${file})
        elseif(NOT file MATCHES "/main\\.cpp$")
            list(APPEND sources ${file})
        endif()
    endforeach()
    add_library(zolvin_${name} STATIC ${sources})
    target_include_directories(zolvin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(zolvin_${name} PUBLIC ${ARG_DEPENDS})
    if(tests)
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE zolvin_${name} ${ARG_TEST_DEPENDS}
                              GTest::gtest GTest::gtest_main)
        gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS unit)
    endif()
    # With ZOLVIN_FUZZ each NAME_fuzz.cpp becomes the libFuzzer program
    # NAME_fuzz, linked like the subsystem's tests.
    if(ZOLVIN_FUZZ)
        foreach(file ${fuzzers})
            get_filename_component(target ${file} NAME_WE)
            add_executable(${target} ${file})
            target_link_libraries(${target} PRIVATE zolvin_${name} ${ARG_TEST_DEPENDS})
            target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        endforeach()
    endif()
endfunction()
