qw_bench(index LIBS qw_index)
# The peers run beside the engine on the same records.
target_link_libraries(index PRIVATE db sqlite3)
