qw_bench(fontReplace LIBS qw_app qw_content qw_bank)
