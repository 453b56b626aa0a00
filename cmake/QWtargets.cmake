# Helpers that keep each folder's CMakeLists.txt to a line or two.

# qw_library(NAME DIR <dir> [DEPS ...] [PRIVATE_DEPS ...] [PUBLIC_HEADERS ...]
#            [FORBIDDEN_HEADERS ...] [NO_INCLUDE_LOOPS]) :
# a static library of every .cpp directly inside <dir>; headers are included
# as "<dir>/Name.h" from the project root.  With PUBLIC_HEADERS, the
# libraries above include only those; the rest are the library's own.
# PRIVATE_DEPS are linked without handing their headers on to the libraries
# above (Qt, which only the platform layer may include).  FORBIDDEN_HEADERS
# are headers (or folders, ending in "/") of the libraries below that this
# one still may not include (the windows, for the print engine).  With
# NO_INCLUDE_LOOPS, the folder's files include each other without a loop,
# a class's header and source counting as one.
function(qw_library name)
  cmake_parse_arguments(ARG "NO_INCLUDE_LOOPS" "DIR" "DEPS;PRIVATE_DEPS;PUBLIC_HEADERS;FORBIDDEN_HEADERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  set_property(TARGET ${name} PROPERTY QW_DIR ${ARG_DIR})
  set_property(TARGET ${name} PROPERTY QW_PUBLIC_HEADERS "${ARG_PUBLIC_HEADERS}")
  set_property(TARGET ${name} PROPERTY QW_FORBIDDEN_HEADERS "${ARG_FORBIDDEN_HEADERS}")
  set_property(TARGET ${name} PROPERTY QW_NO_INCLUDE_LOOPS ${ARG_NO_INCLUDE_LOOPS})
  set_property(GLOBAL APPEND PROPERTY QW_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  if(ARG_DEPS)
    # A library links only libraries added before it: the top-level list is
    # the layers' order.
    foreach(dep ${ARG_DEPS})
      if(dep MATCHES "^qw_" AND NOT TARGET ${dep})
        message(FATAL_ERROR "${name} links ${dep}, which is not below it in the top-level list")
      endif()
    endforeach()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# qw_test(NAME DIR <dir> LIBS ... [ALONE <gtest filter>] [STRESS <gtest filter>]) :
# one GoogleTest program of every .cpp in tests/<dir>, registered with CTest
# suite by suite (see qw_register_suites).  The cases the ALONE filter names
# (those taking seconds each) are registered one by one, so that they spread
# over the cores; so are the cases the STRESS filter names, which carry the
# label "stress" (a quick run leaves them out with ctest -LE stress).  Tests
# never need a display: Qt runs offscreen.
function(qw_test name)
  cmake_parse_arguments(ARG "" "DIR;STRESS;ALONE" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/QWwholeRunCheck.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qw_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             QW_BINARY_DIR="${PROJECT_BINARY_DIR}")
  qw_register_suites(${name} ALONE "${ARG_ALONE}" STRESS "${ARG_STRESS}"
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# qw_register_suites(PROGRAM [ALONE <filter>] [STRESS <filter>] [PROPERTIES ...]) :
# registers a GoogleTest program with CTest: a test per suite ("PROGRAM/Suite.*",
# one process for its cases: starting a sanitized program costs more than
# most cases take) but for the cases of the ALONE filter, a test each, and
# the STRESS filter's cases, a test each labelled "stress"; each test's name
# starts with the program's, as two programs may have suites of one name.
# PROPERTIES are
# set on every test, each a single value: they are passed on as one flat
# list, where a list value would shift every pair after it.
function(qw_register_suites name)
  cmake_parse_arguments(ARG "" "STRESS;ALONE" "PROPERTIES" ${ARGN})
  set(properties ${ARG_PROPERTIES})
  set(excluded "")
  foreach(filter ARG_ALONE ARG_STRESS)
    if(${filter})
      if(excluded)
        string(APPEND excluded ":")
      endif()
      string(APPEND excluded "${${filter}}")
    endif()
  endforeach()
  if(ARG_ALONE)
    set(alone_filter "${ARG_ALONE}")
    if(ARG_STRESS)
      string(APPEND alone_filter "-${ARG_STRESS}")
    endif()
    gtest_discover_tests(${name} TEST_FILTER "${alone_filter}" TEST_PREFIX "${name}/" DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  endif()
  if(ARG_STRESS)
    gtest_discover_tests(${name} TEST_FILTER "${ARG_STRESS}" TEST_PREFIX "${name}/" DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties} LABELS stress)
  endif()
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DPREFIX=${name}/ "-DEXCLUDE=${excluded}"
            -DOUT=${suites_file}
            "-DPROPERTIES=WORKING_DIRECTORY;${CMAKE_CURRENT_BINARY_DIR};${properties}"
            -P ${PROJECT_SOURCE_DIR}/cmake/QWsuiteTests.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n  include(\"${suites_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# qw_bench(NAME LIBS ...) : a Google Benchmark program from bench/<NAME>.cpp.
function(qw_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# qw_compile_check(NAME SOURCE <file> CASES <n> LIBS ... [EXPECT <regex>]) : a
# CTest that compiles tests/compile/<file> with the include roots of LIBS:
# case 0 must compile, cases 1..n must not (see QWcompileCheck.cmake).
function(qw_compile_check name)
  cmake_parse_arguments(ARG "" "SOURCE;CASES;EXPECT" "LIBS" ${ARGN})
  set(includes "")
  foreach(lib ${ARG_LIBS})
    list(APPEND includes "$<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>")
  endforeach()
  set(expect "")
  if(ARG_EXPECT)
    set(expect "-DEXPECT=${ARG_EXPECT}")
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER}
                   -DSOURCE=${PROJECT_SOURCE_DIR}/tests/compile/${ARG_SOURCE} -DCASES=${ARG_CASES}
                   "-DINCLUDES=$<JOIN:${includes},;>" ${expect}
                   -P ${PROJECT_SOURCE_DIR}/cmake/QWcompileCheck.cmake)
endfunction()

# qw_write_layers(FILE) : for every library, its folder, the folders of the
# libraries it links (directly or not), its public headers (none listed:
# all), the headers below it it may not include and whether its files may
# include each other in a loop, for the layer check.
function(qw_write_layers out)
  get_property(libraries GLOBAL PROPERTY QW_LIBRARIES)
  set(text "")
  foreach(lib ${libraries})
    set(seen "")
    set(todo ${lib})
    while(todo)
      list(POP_FRONT todo t)
      get_target_property(deps ${t} LINK_LIBRARIES)
      foreach(d ${deps})
        if(TARGET ${d} AND NOT d IN_LIST seen)
          get_target_property(dir ${d} QW_DIR)
          if(dir)
            list(APPEND seen ${d})
            list(APPEND todo ${d})
          endif()
        endif()
      endforeach()
    endwhile()
    set(allowed "")
    foreach(d ${seen})
      get_target_property(dir ${d} QW_DIR)
      list(APPEND allowed ${dir})
    endforeach()
    get_target_property(own ${lib} QW_DIR)
    list(JOIN allowed "," allowed)
    get_target_property(public ${lib} QW_PUBLIC_HEADERS)
    list(JOIN public "," public)
    get_target_property(forbidden ${lib} QW_FORBIDDEN_HEADERS)
    list(JOIN forbidden "," forbidden)
    get_target_property(no_loops ${lib} QW_NO_INCLUDE_LOOPS)
    set(loops "")
    if(no_loops)
      set(loops "noloops")
    endif()
    string(APPEND text "${own}=${allowed}|${public}|${forbidden}|${loops}\n")
  endforeach()
  file(WRITE ${out} "${text}")
endfunction()
