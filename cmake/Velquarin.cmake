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
    target_precompile_headers(${name} PRIVATE <cmake/QtCore.pch.h>)
endfunction()

# One test program per folder under tests/, made of every *Test.cpp in it. WRAPPER names a
# program that every run of the tests goes through (a private Secret Service, say). LABEL tags
# every test of the program for ctest -L; TIMEOUT (seconds, 300 unless given) bounds each suite;
# COST makes ctest start the program's suites first (long ones, so they don't end the run alone);
# ALONE runs each of its suites with no other test beside it. WEB_ENGINE_SUITES names the suites
# that load Qt WebEngine, whose own sanitizer reports are set apart for them only.
function(velquarin_test_folder name)
    cmake_parse_arguments(ARG "ALONE" "WRAPPER;LABEL;TIMEOUT;COST" "LINK;WEB_ENGINE_SUITES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
    if(NOT sources)
        return()
    endif()
    velquarin_test_units(units ${name} ${sources})
    add_executable(${name} ${units})
    target_link_libraries(${name} PRIVATE test_support ${ARG_LINK})
    # The support library's compiled header serves every test program (built with its flags).
    target_precompile_headers(${name} REUSE_FROM test_support)
    velquarin_test_options(${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABEL)
        list(APPEND properties LABELS ${ARG_LABEL})
    endif()
    if(ARG_COST)
        list(APPEND properties COST ${ARG_COST})
    endif()
    if(ARG_ALONE)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    # libQt6WebEngineCore frees some of its own objects with a mismatched operator delete (on
    # destroying a page) and leaves allocations of its browser threads unfreed at exit; neither is
    # ours. AddressSanitizer turns that check off only for a whole process and LeakSanitizer
    # suppresses leaks by where they were made, so both are set apart for the suites that load
    # the engine alone: their other reports still fail them, and other suites are untouched.
    # Full stacks on allocation (system libraries such as fontconfig and udev have no frame
    # pointers) let a leak the engine made through them be matched to the engine's library.
    set(leaks "${CMAKE_SOURCE_DIR}/tests/support/web-engine.lsan.supp")
    set(web_engine_environment
        "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0:fast_unwind_on_malloc=0"
        "LSAN_OPTIONS=string_append::suppressions='${leaks}'")
    # One ctest entry per suite, listed when ctest starts (the program is built by then).
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${suites_file}" CONTENT
"set(program [==[$<TARGET_FILE:${name}>]==])
set(launcher [==[${ARG_WRAPPER}]==])
set(prefix ${name})
set(properties [==[${properties}]==])
set(web_engine_suites [==[${ARG_WEB_ENGINE_SUITES}]==])
set(web_engine_environment [==[${web_engine_environment}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites_file}")
endfunction()

# Compile options of the test programs and their support library. Line tables only and light
# optimisation: their code generation is most of the build's time, and a test's failure needs
# its file and line, not its variables; the code under test keeps the build type's flags. Test
# files are compiled as included files of a unit, where GCC takes a fixture in an anonymous
# namespace for a header's type and warns of its linkage without cause.
function(velquarin_test_options target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>
                           -Wno-subobject-linkage)
endfunction()

# Test sources share most of what they instantiate (fixtures, matchers, coroutines): compiled a
# few at a time as one unit, that code is generated once per unit instead of once per file.
# Units group the files of one folder, so a new test file changes only its folder's units, and
# include them by a path relative to the build folder (CMake's own unity builds use absolute
# paths), so that a clone elsewhere reuses the compiler cache. Sets `out` to the units.
set(VELQUARIN_TEST_UNIT_SIZE 6 CACHE STRING "Test sources compiled together as one unit")
function(velquarin_test_units out name)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${name}_units")
    set(groups "")
    foreach(source IN LISTS ARGN)
        get_filename_component(directory "${source}" DIRECTORY)
        file(RELATIVE_PATH place "${CMAKE_CURRENT_SOURCE_DIR}" "${directory}")
        string(MAKE_C_IDENTIFIER "${name}/${place}" group)
        list(APPEND "members_${group}" "${source}")
        list(APPEND groups "${group}")
    endforeach()
    list(REMOVE_DUPLICATES groups)
    set(units "")
    foreach(group IN LISTS groups)
        set(members ${members_${group}})
        list(LENGTH members total)
        set(start 0)
        set(part 0)
        while(start LESS total)
            list(SUBLIST members ${start} ${VELQUARIN_TEST_UNIT_SIZE} batch)
            set(body "")
            foreach(source IN LISTS batch)
                file(RELATIVE_PATH relative "${folder}" "${source}")
                string(APPEND body "#include \"${relative}\"\n")
            endforeach()
            set(unit "${folder}/${group}_${part}.cpp")
            file(CONFIGURE OUTPUT "${unit}" CONTENT "${body}" @ONLY)
            list(APPEND units "${unit}")
            math(EXPR start "${start} + ${VELQUARIN_TEST_UNIT_SIZE}")
            math(EXPR part "${part} + 1")
        endwhile()
    endforeach()
    set(${out} ${units} PARENT_SCOPE)
endfunction()

# Defines the paths of tests/support/BuildPaths.h that a test program needs, given as pairs of
# name and path (generator expressions allowed), in a source file of the build folder.
function(velquarin_build_paths target)
    set(body "#include \"tests/support/BuildPaths.h\"\n")
    while(ARGN)
        list(POP_FRONT ARGN name path)
        string(APPEND body "\nQString BuildPaths::${name}()\n{\n    return QStringLiteral(\"${path}\");\n}\n")
    endwhile()
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_BuildPaths.cpp")
    file(GENERATE OUTPUT "${source}" CONTENT "${body}")
    target_sources(${target} PRIVATE "${source}")
endfunction()
