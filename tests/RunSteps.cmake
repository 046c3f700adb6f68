# RunSteps.cmake - for the scripts that build and run projects outside the build tree:
# run(COMMAND...) runs one step and stops the script with the command line when the step fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed: ${command}")
  endif()
endfunction()
