qw_bench(bankFill LIBS qw_content qw_bank)
