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
