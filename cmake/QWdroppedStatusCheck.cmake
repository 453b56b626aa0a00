# Fails on a result cast away without a word: every `static_cast<void>(...)`
# and every `(void)` of a call outside the tests carries a short comment, on
# its line or on the line above, saying who told the user (or why there is
# nothing to tell).  A `(void)name;` that only marks a parameter unused is no
# call and needs none.  Run as
#   cmake -DROOT=<source dir> [-DPLANT=<folder>] -P QWdroppedStatusCheck.cmake
# PLANT adds make-believe uncommented casts (and a parameter marked unused
# and a "(void)" parameter list, which are none) to a file in <folder>, so a
# test can see the check catch each form.  (Lines are shown with their semicolons
# as commas.)
#
# Left out: tests/ and fuzz/ (whose targets feed the program junk and keep
# only what does not crash) and the build folders.
include(${CMAKE_CURRENT_LIST_DIR}/QWsourceLines.cmake)

set(problems "")

# Whether a line holds a cast of a result: static_cast<void>( anything, or
# (void) followed by an expression with a call in it (a member of an element
# or a dereference too), or ending the line (the expression follows on the
# next).  A parameter list "f(void)" is no cast.
function(is_dropped line out)
  if(line MATCHES "static_cast[ ]*<[ ]*void[ ]*>[ ]*[(]" OR
     line MATCHES "(^|[^A-Za-z0-9_)])[(][ ]*void[ ]*[)]([^,]*[(<]|[ \t]*$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Checks one file's lines (a CMake list of them).
macro(check_lines file lines)
  set(previous "")
  set(number 0)
  foreach(line IN LISTS ${lines})
    math(EXPR number "${number} + 1")
    # A cast written inside a comment is no cast.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    is_dropped("${code}" dropped)
    if(dropped AND NOT line MATCHES "//" AND NOT previous MATCHES "^[ \t]*//")
      string(STRIP "${line}" shown)
      list(APPEND problems "${file}:${number}: ${shown}")
    endif()
    set(previous "${line}")
  endforeach()
endmacro()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.c ${ROOT}/*.cc ${ROOT}/*.cpp ${ROOT}/*.cxx)
list(FILTER sources EXCLUDE REGEX "^(build[^/]*|[.][^/]*|tests|fuzz)/")
foreach(source ${sources})
  qw_source_lines(${ROOT}/${source} lines)
  check_lines(${source} lines)
endforeach()
if(DEFINED PLANT)
  set(planted "    int32_t kept = 0," "    static_cast<void>(store.writeHeader())," "    (void)bank.chapters{0}.write(),"
              "    (void)" "        bank.flush()," "    (void)kept," "    int count(void) const,")
  check_lines(${PLANT}/planted.cpp planted)
endif()

if(problems)
  foreach(p ${problems})
    message(NOTICE "${p}")
  endforeach()
  list(LENGTH problems n)
  message(FATAL_ERROR "${n} result(s) cast away without a comment saying who told the user (docs/error-policy.md)")
endif()
message(STATUS "every cast-away result says who told the user")
