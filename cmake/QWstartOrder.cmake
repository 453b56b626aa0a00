# Where the program's start-up code lies in the executable.
#
# The start runs code from nearly every library (each class registers itself
# before main, then the frame, its menus and the first paint).  Left in link
# order those functions are spread over the whole text, and every 64 KB of it
# touched for the first time costs the start a page fault.  The functions the
# start runs are listed in cmake/startOrder.txt (made by
# scripts/start-order.py from a run of the start); qw_start_order(<target>)
# links them next to each other ahead of the rest of the text, together with
# the initialisers that run before main.  Every library is compiled with a
# section per function so that the link can pick them out.  A listed name the
# program no longer has is passed over: a stale list costs speed, never
# correctness.
#
# The same programs have their relative relocations packed (RELR) where the
# linker can: the loader then reads 1 KB of them instead of 150 KB.

include(CheckLinkerFlag)

add_compile_options(-ffunction-sections)

set(QW_START_ORDER_LIST ${PROJECT_SOURCE_DIR}/cmake/startOrder.txt)
set(QW_START_ORDER_SCRIPT ${PROJECT_BINARY_DIR}/startOrder.ld)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QW_START_ORDER_LIST})

file(STRINGS ${QW_START_ORDER_LIST} qw_start_sections REGEX "^\\.text\\.")
set(qw_start_script "/* Made by cmake/QWstartOrder.cmake from cmake/startOrder.txt. */\n")
string(APPEND qw_start_script "SECTIONS\n{\n  .text.start :\n  {\n    *(.text.startup .text.startup.*)\n")
foreach(section IN LISTS qw_start_sections)
  string(APPEND qw_start_script "    *(${section})\n")
endforeach()
string(APPEND qw_start_script "  }\n}\nINSERT BEFORE .text;\n")
# Written only when it changed, so that a new configure relinks nothing.
file(CONFIGURE OUTPUT ${QW_START_ORDER_SCRIPT} CONTENT "${qw_start_script}" @ONLY)

# Asked of the linker the programs are linked with; one that only warns
# about a flag it does not know does not take it.  (The check sets the
# required link options itself: the linker and the warnings go with the
# flags.)
set(CMAKE_REQUIRED_FLAGS "-Wl,--fatal-warnings")
if(QW_LLD)
  string(APPEND CMAKE_REQUIRED_FLAGS " -fuse-ld=lld")
endif()
check_linker_flag(CXX "LINKER:-T,${QW_START_ORDER_SCRIPT}" QW_LINKER_TAKES_START_ORDER_CHECKED)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" QW_LINKER_PACKS_RELOCATIONS_CHECKED)
unset(CMAKE_REQUIRED_FLAGS)
set(QW_LINKER_TAKES_START_ORDER ${QW_LINKER_TAKES_START_ORDER_CHECKED})
set(QW_LINKER_PACKS_RELOCATIONS ${QW_LINKER_PACKS_RELOCATIONS_CHECKED})

function(qw_start_order target)
  if(QW_LINKER_TAKES_START_ORDER)
    target_link_options(${target} PRIVATE "LINKER:-T,${QW_START_ORDER_SCRIPT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QW_START_ORDER_SCRIPT})
  endif()
  if(QW_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
