# Fails on an #include that crosses a layer the wrong way.  Run as
#   cmake -DROOT=<source dir> -DLAYERS=<file> [-DPLANT=<folder>|<header>] -P QWlayerCheck.cmake
# LAYERS holds one line per library:
#   "<folder>=<folder it may include>,...|<public header>,...|<forbidden header>,...|noloops"
# (no public headers listed: every header of the folder is public; a
# forbidden header ending in "/" forbids that whole folder; "noloops": the
# folder's files include each other without a loop, a class's .h and .cpp
# counting as one file).
# PLANT adds one make-believe #include of <header> to a file in <folder>, so
# a test can see the check catch it; a header written in angle brackets
# ("<QString>") is planted as an angle-bracket include.
#
# Qt headers (angle-bracket includes named Q..., Qt..., q*.h or qpa/...) are
# for the platform layer alone: only platform/, its tests in tests/platform/,
# the benchmarks (which compare with Qt) and the sources in tests/compile/
# (which must fail to compile) may include them.  Every source
# folder is read for them, libraries or not.
file(STRINGS ${LAYERS} lines)
set(folders "")
foreach(line ${lines})
  string(REGEX MATCH "^([^=]+)=([^|]*)[|]?([^|]*)[|]?([^|]*)[|]?(.*)$" _ "${line}")
  set(folder ${CMAKE_MATCH_1})
  list(APPEND folders ${folder})
  string(REPLACE "," ";" allowed_${folder} "${CMAKE_MATCH_2}")
  string(REPLACE "," ";" public_${folder} "${CMAKE_MATCH_3}")
  string(REPLACE "," ";" forbidden_${folder} "${CMAKE_MATCH_4}")
  set(noloops_${folder} "${CMAKE_MATCH_5}")
endforeach()
# Longest folders first, so that bank/index is found before bank.
list(SORT folders COMPARE STRING ORDER DESCENDING)

# The library folder a path lies in, or "" outside every library.
function(owner path out)
  foreach(f ${folders})
    string(LENGTH "${f}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${f}/")
      string(SUBSTRING "${path}" ${n} -1 rest)
      # Only files directly inside the folder belong to it.
      if(NOT rest MATCHES "/")
        set(${out} ${f} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(problems "")
# Whether an angle-bracket header is one of Qt's.
function(qt_header header out)
  if(header MATCHES "^(Q|qpa/)" OR header MATCHES "^q[a-z0-9_]*[.]h$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

macro(check_system_include from header)
  qt_header("${header}" is_qt)
  if(is_qt AND NOT "${from}" MATCHES "^(platform|tests/platform|tests/compile|bench)/")
    list(APPEND problems "${from} includes <${header}>: only the platform layer includes Qt")
  endif()
endmacro()

macro(check_include from header)
  owner("${from}" mine)
  owner("${header}" theirs)
  if(mine)
    foreach(f ${forbidden_${mine}})
      string(LENGTH "${f}" n)
      string(SUBSTRING "${header}" 0 ${n} head)
      if(header STREQUAL f OR (f MATCHES "/$" AND head STREQUAL f))
        list(APPEND problems "${from} includes ${header}: ${mine} never includes ${f}")
      endif()
    endforeach()
  endif()
  # The include edges inside one folder, between files without their
  # extensions (a class's header and source are one), for the loop check.
  if(mine AND mine STREQUAL theirs AND noloops_${mine})
    string(REGEX REPLACE "[.][^./]*$" "" a "${from}")
    string(REGEX REPLACE "[.][^./]*$" "" b "${header}")
    if(NOT a STREQUAL b)
      string(MAKE_C_IDENTIFIER "${a}" id)
      list(APPEND nodes_${mine} ${a})
      list(APPEND uses_${id} ${b})
    endif()
  endif()
  if(mine AND theirs AND NOT mine STREQUAL theirs)
    list(FIND allowed_${mine} ${theirs} at)
    if(at LESS 0)
      list(APPEND problems "${from} includes ${header}: ${mine} may not use ${theirs}")
    elseif(public_${theirs})
      get_filename_component(name "${header}" NAME)
      list(FIND public_${theirs} ${name} at)
      if(at LESS 0)
        list(APPEND problems "${from} includes ${header}: an internal header of ${theirs}")
      endif()
    endif()
  endif()
endmacro()

# Every source file of the tree, build folders left out.
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp)
list(FILTER sources EXCLUDE REGEX "^(build[^/]*|[.][^/]*)/")
foreach(source ${sources})
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      check_include(${source} ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      check_system_include(${source} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
if(DEFINED PLANT)
  string(REPLACE "|" ";" plant "${PLANT}")
  list(GET plant 0 folder)
  list(GET plant 1 header)
  # A third part names the file the include is planted in (planted.cpp when
  # none).
  set(into planted.cpp)
  list(LENGTH plant parts)
  if(parts GREATER 2)
    list(GET plant 2 into)
  endif()
  if(header MATCHES "^<(.+)>$")
    check_system_include(${folder}/${into} ${CMAKE_MATCH_1})
  else()
    check_include(${folder}/${into} ${header})
  endif()
endif()

# Include loops inside a folder that has none: files that include nothing
# of the folder still left are taken away until none is; what stays is in
# a loop (or leads into one).
foreach(folder ${folders})
  if(NOT noloops_${folder} OR NOT nodes_${folder})
    continue()
  endif()
  set(left ${nodes_${folder}})
  list(REMOVE_DUPLICATES left)
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(still "")
    foreach(n ${left})
      string(MAKE_C_IDENTIFIER "${n}" id)
      set(waits FALSE)
      foreach(u ${uses_${id}})
        list(FIND left ${u} at)
        if(at GREATER -1)
          set(waits TRUE)
          break()
        endif()
      endforeach()
      if(waits)
        list(APPEND still ${n})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${still})
  endwhile()
  if(left)
    list(JOIN left ", " names)
    list(APPEND problems "an include loop in ${folder} among ${names}")
  endif()
endforeach()

if(problems)
  foreach(p ${problems})
    message(NOTICE "${p}")
  endforeach()
  list(LENGTH problems n)
  message(FATAL_ERROR "${n} include(s) against the layers (docs/layers.md)")
endif()
message(STATUS "every include points down")
