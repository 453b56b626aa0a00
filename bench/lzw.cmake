qw_bench(lzw LIBS qw_bank)
