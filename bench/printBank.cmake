qw_bench(printBank LIBS qw_print)
