# One helper per kind of target, so every folder is built the same way.

# A library made of every source file below its folder.
function(velquarin_library name)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    target_precompile_headers(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/QtCore.pch.h")
endfunction()

# One test program per folder under tests/, made of every *Test.cpp in it. WRAPPER names a
# program that every run of the tests goes through (a private Secret Service, say). LABEL tags
# every test of the program for ctest -L; TIMEOUT (seconds, 300 unless given) bounds each test.
function(velquarin_test_folder name)
    cmake_parse_arguments(ARG "" "WRAPPER;LABEL;TIMEOUT" "LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE test_support ${ARG_LINK})
    target_precompile_headers(${name} PRIVATE
        "${CMAKE_SOURCE_DIR}/cmake/QtCore.pch.h" <gtest/gtest.h> <gmock/gmock.h>)
    if(ARG_WRAPPER)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_WRAPPER}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABEL)
        list(APPEND properties LABELS ${ARG_LABEL})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()
