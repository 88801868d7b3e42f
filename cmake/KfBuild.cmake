# Shared compile settings and helpers for every target of the project.

add_compile_options(-Wall -Wextra)

# GCC 12 takes `"text" + std::string` (the operator+ that inserts in front of a temporary),
# inlined by the optimiser under C++20, for a memcpy of 2^63 overlapping bytes: its bug 105651,
# a false positive of -Wrestrict. The optimised builds of that compiler leave the warning out;
# the test build keeps it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

option(KF_WERROR "Treat every warning as an error (the test build and CI)" OFF)
if(KF_WERROR)
    add_compile_options(-Werror)
endif()

if(KF_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# kf_add_test(NAME LABEL <label> SOURCES ... LIBS ... [GUI])
# One test program per unit; GUI tests get a QApplication main on the offscreen platform.
# LABEL says what its tests need besides the test process, so that `ctest -L unit` is the
# fast loop: unit (nothing), gui (windows), process (other programs: tools, the real program,
# minisign, dbview), network (sockets on 127.0.0.1, Python servers), browser (Chromium).
set(KF_TEST_LABELS unit gui process network browser)
function(kf_add_test name)
    cmake_parse_arguments(T "GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL IN_LIST KF_TEST_LABELS)
        message(FATAL_ERROR "kf_add_test(${name}): LABEL must be one of ${KF_TEST_LABELS}")
    endif()
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE kf_gui_test_main ${T_LIBS} GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(${name} PRIVATE
        KF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KF_BINARY_DIR="${CMAKE_BINARY_DIR}"
        KF_PROGRAM_DIR="${KF_PROGRAM_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        # One variable only: discovery writes each element of a list as a value of its own.
        # (AddressSanitizer finds leaks without being asked.)
        PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
                   TIMEOUT 300
                   LABELS ${T_LABEL})
endfunction()
