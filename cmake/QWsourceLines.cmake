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

# Adds to the list named by `out` each line of `file` (its lines in the list
# named by `lines`) whose code, comments left out, matches `pattern`, as
# "file:number: line".
function(qw_code_lines_matching _qw_file _qw_lines _qw_pattern _qw_out)
  set(_qw_found ${${_qw_out}})
  set(_qw_number 0)
  foreach(_qw_line IN LISTS ${_qw_lines})
    math(EXPR _qw_number "${_qw_number} + 1")
    string(REGEX REPLACE "//.*$" "" _qw_code "${_qw_line}")
    if(_qw_code MATCHES "${_qw_pattern}")
      string(STRIP "${_qw_line}" _qw_shown)
      list(APPEND _qw_found "${_qw_file}:${_qw_number}: ${_qw_shown}")
    endif()
  endforeach()
  set(${_qw_out} "${_qw_found}" PARENT_SCOPE)
endfunction()

# Adds to the list named by `out` the matching code lines (as
# qw_code_lines_matching gives them) of every source in the list named by
# `sources`, paths relative to `root`.  Its variables are named apart from
# qw_code_lines_matching's parameters, which would hide them.
function(qw_sources_matching _qws_root _qws_sources _qws_pattern _qws_out)
  set(_qws_found ${${_qws_out}})
  foreach(_qws_source IN LISTS ${_qws_sources})
    qw_source_lines(${_qws_root}/${_qws_source} _qws_lines)
    qw_code_lines_matching(${_qws_source} _qws_lines "${_qws_pattern}" _qws_found)
  endforeach()
  set(${_qws_out} "${_qws_found}" PARENT_SCOPE)
endfunction()

# With -DPLANT=<folder>, the same for one make-believe file,
# <folder>/planted.cpp, whose lines are the arguments after `out`: a test
# sees the check catch them.
function(qw_planted_matching _qws_pattern _qws_out)
  if(DEFINED PLANT)
    set(_qws_found ${${_qws_out}})
    set(_qws_lines ${ARGN})
    qw_code_lines_matching(${PLANT}/planted.cpp _qws_lines "${_qws_pattern}" _qws_found)
    set(${_qws_out} "${_qws_found}" PARENT_SCOPE)
  endif()
endfunction()
