# ovu_library(<name> SOURCES ... [LIBS ...])
# A static library of one subsystem folder, with the project's warning flags.
function(ovu_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ovu_warnings)
endfunction()

# ovu_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [WRAPPER cmd...] [ENV k=v...] [TIMEOUT s])
# One QtTest (or plain) executable registered with ctest. Widgets run offscreen.
# WRAPPER runs the test through a command, e.g. the private network namespace helper.
function(ovu_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test ovu_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE
    OVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OVU_SIM_DIR="${PROJECT_SOURCE_DIR}/tests/sim"
    OVU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.qpa.*=false ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
