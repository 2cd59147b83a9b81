# Runs the instrumented tools program and copies its profile to the core's
# object folder. Called by the build with TRAINING, FROM, TO and STAMP set.
file(GLOB_RECURSE old_profiles ${FROM}/*.gcda)
if(old_profiles)
  file(REMOVE ${old_profiles})
endif()
foreach(run "bench" "perft;5")
  execute_process(COMMAND ${TRAINING} ${run} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "training run '${run}' failed: ${failed}")
  endif()
endforeach()
# The twin's objects sit under "__/__/src/..." (its sources are outside its
# folder), the core's under "src/...".
file(GLOB_RECURSE profiles RELATIVE ${FROM} ${FROM}/*.gcda)
foreach(profile ${profiles})
  string(REGEX REPLACE "^(__/)+" "" target ${profile})
  get_filename_component(folder ${TO}/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${FROM}/${profile} ${TO}/${target})
endforeach()
file(TOUCH ${STAMP})
