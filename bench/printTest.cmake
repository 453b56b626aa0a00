qw_bench(printTest LIBS qw_support qw_print)
