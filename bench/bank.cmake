qw_bench(bank LIBS qw_content qw_bank)
