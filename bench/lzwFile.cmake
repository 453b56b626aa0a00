qw_bench(lzwFile LIBS qw_bank)
# Our side runs qwtool itself, as a teacher's script would.
target_compile_definitions(lzwFile PRIVATE QW_QWTOOL_PATH="$<TARGET_FILE:qwtool>")
add_dependencies(lzwFile qwtool)
