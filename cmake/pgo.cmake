# Profile-guided build (GCC): an instrumented twin of the core runs the
# bench and a short perft, and the core is then compiled with that profile.
# The profile files are named after the object files, so they are copied
# from the twin's object folder to the core's.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "VORMASK_PGO needs GCC")
endif()

add_subdirectory(cmake/pgo)

set(VORMASK_PGO_STAMP ${CMAKE_BINARY_DIR}/pgo-profile.stamp)
add_custom_command(
  OUTPUT ${VORMASK_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND}
          -DTRAINING=$<TARGET_FILE:vormask-tools-training>
          -DFROM=${CMAKE_BINARY_DIR}/cmake/pgo/CMakeFiles/vormask_core_training.dir
          -DTO=${CMAKE_BINARY_DIR}/CMakeFiles/vormask_core.dir
          -DSTAMP=${VORMASK_PGO_STAMP}
          -P ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
  DEPENDS vormask-tools-training ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
  COMMENT "Training the profile on the bench"
  VERBATIM)
add_custom_target(vormask_pgo_profile DEPENDS ${VORMASK_PGO_STAMP})

add_dependencies(vormask_core vormask_pgo_profile)
set_source_files_properties(${CORE_SOURCES} PROPERTIES OBJECT_DEPENDS ${VORMASK_PGO_STAMP})
# A function the bench never reaches has no profile: not worth a warning.
target_compile_options(vormask_core PRIVATE -fprofile-use -fprofile-correction -Wno-missing-profile)
