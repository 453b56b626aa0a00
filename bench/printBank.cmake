qw_bench(printBank LIBS qw_support qw_print)
