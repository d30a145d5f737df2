# znt_add_test(<name> SOURCES <files...> LIBS <targets...> [FUNCTIONS <names...>])
# One Qt Test executable per test file, registered with CTest. With
# FUNCTIONS, each of those test functions is a CTest entry of its own
# (<name>_<function>), so that a long test's parts run side by side and each
# keeps within the time limit of one test. An entry "<function>:<row>" runs
# one row of a data-driven function (<name>_<function>_<row>, every run of
# other characters in the row's name made one "_").
function(znt_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;FUNCTIONS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    if(ZNT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Tests write coroutine lambdas, whose function-type check data
        # clang 14 cannot emit ("Cannot represent a difference across sections").
        target_compile_options(${name} PRIVATE -fno-sanitize=function)
    endif()
    target_compile_definitions(${name} PRIVATE
        ZNT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    set(tests ${name})
    if(ARG_FUNCTIONS)
        set(tests "")
        foreach(function ${ARG_FUNCTIONS})
            string(REGEX REPLACE "[^A-Za-z0-9_]+" "_" entry "${name}_${function}")
            add_test(NAME ${entry} COMMAND ${name} "${function}")
            list(APPEND tests ${entry})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# znt_long_tests(<CTest names...>), in the directory that added the tests:
# tests that take a minute or so on a quiet machine get ZNT_LONG_TEST_TIMEOUT
# instead of the default limit (scripts/test runs CTest with --timeout 300,
# which the TIMEOUT property overrides). A loaded machine may make them
# several times as long; that must slow the suite, not fail it.
set(ZNT_LONG_TEST_TIMEOUT 900)
function(znt_long_tests)
    set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${ZNT_LONG_TEST_TIMEOUT})
endfunction()
