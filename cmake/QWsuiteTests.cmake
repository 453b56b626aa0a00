# Run after a test program is built: registers one CTest test per GoogleTest
# suite ("PREFIX" then "Suite.*"), which runs the suite's cases in one process.  Starting a
# sanitized program costs more than most cases take, so a process a case
# would spend most of the suite's time starting.  The cases EXCLUDE names
# (those registered one by one, and the stress cases) are left out of the
# suites.  A failing case fails its suite's test, and the output names it.
#   -DPROGRAM=<test program> -DPREFIX=<start of each test's name>
#   -DEXCLUDE=<gtest filter or empty>
#   -DOUT=<CTest file to write> -DPROPERTIES=<name;value;...> (flat list)
cmake_minimum_required(VERSION 3.25)

set(negative "")
if(EXCLUDE)
  set(negative "-${EXCLUDE}")
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=*${negative}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# A suite's line starts in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = ...".
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(filter "${suite}.*${negative}")
    string(APPEND script "add_test([==[${PREFIX}${suite}.*]==] \"${PROGRAM}\" [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${PREFIX}${suite}.*]==] PROPERTIES")
    foreach(item IN LISTS PROPERTIES)
      string(APPEND script " [==[${item}]==]")
    endforeach()
    string(APPEND script ")\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
