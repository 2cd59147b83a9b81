# Runs "vormask-tools bench" and compares its node count with the signature
# kept in tests/data/bench-signature. A change to the search that moves the
# count updates that file together with "Bench: N" in its commit message.
execute_process(COMMAND ${TOOLS} bench OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vormask-tools bench failed (${rc}): ${err}")
endif()
string(REGEX MATCH "Bench: ([0-9]+)" found "${out}")
if(NOT found)
  message(FATAL_ERROR "no \"Bench: N\" line in:\n${out}")
endif()
set(measured ${CMAKE_MATCH_1})
file(READ ${SIGNATURE_FILE} expected)
string(STRIP "${expected}" expected)
if(NOT measured STREQUAL expected)
  message(FATAL_ERROR "bench signature ${measured}, expected ${expected} (tests/data/bench-signature)")
endif()
message(STATUS "Bench: ${measured}")
