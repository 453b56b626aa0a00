qw_bench(index LIBS qw_index)
