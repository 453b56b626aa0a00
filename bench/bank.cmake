qw_bench(bank LIBS qw_bank)
