# Read by ctest before it runs: one test entry per GoogleTest suite of a test program, so the
# suite's tests share one process start while ctest still runs suites in parallel. Expects
# `program`, `launcher` (a list, maybe empty), `prefix`, `properties`, `web_engine_suites` and
# `web_engine_environment` (changes to the environment of those suites alone) to be set.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
    COMMAND "${program}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 120)
if(NOT listing_result EQUAL 0)
    # A program that cannot list its tests still shows up, and fails, in the run.
    add_test("${prefix}.ListingTests" "${program}" --gtest_list_tests)
    return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        add_test("${prefix}.${suite}" ${launcher} "${program}" "--gtest_filter=${suite}.*")
        set_tests_properties("${prefix}.${suite}" PROPERTIES ${properties})
        list(FIND web_engine_suites "${suite}" web_engine_suite)
        if(web_engine_suite GREATER -1)
            set_tests_properties("${prefix}.${suite}" PROPERTIES
                ENVIRONMENT_MODIFICATION "${web_engine_environment}")
        endif()
    endif()
endforeach()
