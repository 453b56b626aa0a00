# A source file as a CMake list of its lines, for the source checks run with
# cmake -P.  The characters a CMake list treats as its own go first:
# backslashes become "/", semicolons ",", brackets "{" and "}" (so the checks
# show lines with their semicolons as commas).
function(qw_source_lines path out)
  file(READ ${path} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "{" text "${text}")
  string(REPLACE "]" "}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Ends a source check: every problem in the list named by `list` as a
# notice, then a failure counting them ("<n> <what>"), or the line that
# says the check passed.
function(qw_end_check list what passed)
  if(${list})
    foreach(p ${${list}})
      message(NOTICE "${p}")
    endforeach()
    list(LENGTH ${list} n)
    message(FATAL_ERROR "${n} ${what}")
  endif()
  message(STATUS "${passed}")
endfunction()
