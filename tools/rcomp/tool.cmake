# The resource compiler, and the program's resource file QW630.vrf compiled
# from the sources in resources/layouts beside where the program lives.
add_executable(qw_rcomp ${CMAKE_CURRENT_LIST_DIR}/rcomp.cpp)
target_include_directories(qw_rcomp PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(qw_rcomp PRIVATE qw_resources)

set(qw_rsc_sources_dir ${PROJECT_SOURCE_DIR}/resources/layouts)
set(qw_rsc_file ${PROJECT_BINARY_DIR}/app/QW630.vrf)
file(GLOB qw_rsc_sources CONFIGURE_DEPENDS ${qw_rsc_sources_dir}/*)
add_custom_command(
  OUTPUT ${qw_rsc_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/app
  COMMAND qw_rcomp compile ${qw_rsc_file} ${qw_rsc_sources_dir}/resources.list
  DEPENDS qw_rcomp ${qw_rsc_sources}
  COMMENT "Compiling the resource file QW630.vrf")
add_custom_target(qw_resource_file ALL DEPENDS ${qw_rsc_file})
