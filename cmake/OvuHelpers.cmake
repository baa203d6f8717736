# ovu_library(<name> SOURCES ... [LIBS ...])
# A static library of one subsystem folder, with the project's warning flags.
function(ovu_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ovu_warnings)
endfunction()

# The interpreter behind python3, found once: the tests start simulators and
# peers as python3 from PATH, and a version manager's shim in its place costs
# a few CPU seconds per start. A link to the real interpreter goes first on the
# tests' PATH.
set(OVU_TEST_BIN_DIR "")
find_program(OVU_PYTHON3 python3)
if(OVU_PYTHON3)
  execute_process(COMMAND ${OVU_PYTHON3} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE _ovu_python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _ovu_rc ERROR_QUIET)
  if(_ovu_rc EQUAL 0 AND EXISTS "${_ovu_python}")
    set(OVU_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/test-bin)
    file(MAKE_DIRECTORY ${OVU_TEST_BIN_DIR})
    file(CREATE_LINK ${_ovu_python} ${OVU_TEST_BIN_DIR}/python3 SYMBOLIC)
  endif()
endif()

# ovu_test_path(<test>...): the tests find the real python3 first on PATH.
function(ovu_test_path)
  if(OVU_TEST_BIN_DIR)
    set_tests_properties(${ARGN} PROPERTIES
      ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${OVU_TEST_BIN_DIR}")
  endif()
endfunction()

# Registers one ctest run of a command with the project's test environment:
# widgets offscreen, and under OVU_SANITIZE the LeakSanitizer suppressions.
function(_ovu_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.qpa.*=false ${ARG_ENV})
  if(OVU_SANITIZE)
    # Full stacks, so the suppressions can match frames inside Qt.
    list(APPEND env
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
      "ASAN_OPTIONS=fast_unwind_on_malloc=0")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}")
  ovu_test_path(${name})
  if(ARG_TIMEOUT)
    ovu_test_timeout(${name} ${ARG_TIMEOUT})
  endif()
endfunction()

# The time scale of the suite (OVU_TEST_TIME_SCALE) when the environment does
# not set it: instrumented code runs several times slower.
if(OVU_SANITIZE)
  set(OVU_TEST_TIME_SCALE_DEFAULT 3)
else()
  set(OVU_TEST_TIME_SCALE_DEFAULT 1)
endif()

# ovu_test_timeout(<test> <seconds>)
# The ctest limit of a test at time scale 1; tests/timescale/ multiplies it by
# OVU_TEST_TIME_SCALE when ctest runs.
function(ovu_test_timeout name seconds)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
  set_property(GLOBAL APPEND PROPERTY OVU_TEST_TIMEOUTS "${name}=${seconds}")
endfunction()

# ovu_test(<name> SOURCES ... [LIBS ...] [LABELS unit|integration|slow] [WRAPPER cmd...] [ENV k=v...] [TIMEOUT s]
#          [ARGS ...])
# One QtTest (or plain) executable registered with ctest. Widgets run offscreen.
# WRAPPER runs the test through a command, e.g. the private network namespace helper.
# ARGS go to the executable (e.g. the test functions this registration runs).
function(ovu_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER;ENV;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test ovu_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common ${PROJECT_SOURCE_DIR}/program)
  # TestTimeScale.h first in every source: scaled QTRY_* deadlines and watchdog.
  target_compile_options(${name} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/common/TestTimeScale.h")
  # The program's event loops in every thread (ProgramEventLoops.h).
  target_compile_options(${name} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/common/ProgramEventLoops.h")
  target_compile_definitions(${name} PRIVATE
    OVU_TEST_TIME_SCALE_DEFAULT=${OVU_TEST_TIME_SCALE_DEFAULT}
    OVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OVU_SIM_DIR="${PROJECT_SOURCE_DIR}/tests/sim"
    OVU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  _ovu_add_test(${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}> ${ARG_ARGS}
    LABELS ${ARG_LABELS} ENV ${ARG_ENV} TIMEOUT ${ARG_TIMEOUT})
  _ovu_unit_fuzz_needs(${name} "${ARG_LABELS}")
endfunction()

# A target the unit or fuzz labels run joins ovu_unit_fuzz (no labels: unit).
function(_ovu_unit_fuzz_needs target labels)
  if(NOT labels OR "unit" IN_LIST labels OR "fuzz" IN_LIST labels)
    add_dependencies(ovu_unit_fuzz ${target})
  endif()
endfunction()

# ovu_test_rerun(<name> TARGET <test executable> [WRAPPER cmd...] [ARGS ...] [ENV k=v...] [LABELS ...] [TIMEOUT s])
# Runs an ovu_test executable once more under other conditions, for example
# some of its functions inside a private mount namespace or a session bus.
function(ovu_test_rerun name)
  cmake_parse_arguments(ARG "" "TARGET;TIMEOUT" "WRAPPER;ARGS;ENV;LABELS" ${ARGN})
  _ovu_add_test(${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${ARG_TARGET}> ${ARG_ARGS}
    LABELS ${ARG_LABELS} ENV ${ARG_ENV} TIMEOUT ${ARG_TIMEOUT})
  _ovu_unit_fuzz_needs(${ARG_TARGET} "${ARG_LABELS}")
endfunction()

# Wrapper for tests that build real device controllers but must reach no
# payload: a private network namespace whose only addresses are loopback ones,
# so every connect guard stays false and nothing is ever sent.
set(OVU_NO_PAYLOAD_NET ${PROJECT_SOURCE_DIR}/tests/sim/netns-run.sh --addr 127.0.0.2/32 --)
