# One static library per subsystem folder, built from every .cpp below it
# except the tests; one GoogleTest binary per subsystem from its *_test.cpp.
function(zolvin_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(sources "")
    set(tests "")
    foreach(file ${all_sources})
        if(file MATCHES "_test\\.cpp$")
            list(APPEND tests ${file})
        elseif(NOT file MATCHES "(_fuzz|/main)\\.cpp$")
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
endfunction()
