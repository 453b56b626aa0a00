qw_bench(fontReplace LIBS qw_content qw_bank)
