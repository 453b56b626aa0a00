qw_bench(printTest LIBS qw_print)
