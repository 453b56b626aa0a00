qw_bench(remapNames LIBS qw_content qw_bank)
