# Compiles one source file once per case with the project's warning flags.
# Case 0 is the accepted form and must compile; every other case must be
# rejected, with a diagnostic matching EXPECT when it is given.  Run as
#   cmake -DCXX=... -DSOURCE=... -DCASES=n -DINCLUDES=a;b [-DEXPECT=re] -P QWcompileCheck.cmake
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()
foreach(case RANGE ${CASES})
  execute_process(COMMAND ${CXX} ${flags} -DQW_CHECK_CASE=${case} ${SOURCE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(case EQUAL 0)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the accepted form does not compile:\n${err}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "case ${case} of ${SOURCE} compiled; it must be rejected")
  elseif(DEFINED EXPECT AND NOT err MATCHES "${EXPECT}")
    message(FATAL_ERROR "case ${case} was rejected for another reason:\n${err}")
  endif()
endforeach()
