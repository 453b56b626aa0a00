qw_bench(startup LIBS qw_resources)
# The two sides run as programs of their own, each measured from its start.
add_executable(startupProgram ${PROJECT_SOURCE_DIR}/bench/startupProgram.cpp)
target_link_libraries(startupProgram PRIVATE qw_app_whole Qt6::Widgets)
qw_start_order(startupProgram)
add_executable(startupPeer ${PROJECT_SOURCE_DIR}/bench/startupPeer.cpp)
target_link_libraries(startupPeer PRIVATE Qt6::Widgets)
target_include_directories(startupPeer PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(startup startupProgram startupPeer)
# The program reads its resource file beside it.
add_custom_command(TARGET startupProgram POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/app/QW630.vrf $<TARGET_FILE_DIR:startupProgram>/QW630.vrf)
add_dependencies(startupProgram qw_resource_file)
