qw_bench(bankDurability LIBS qw_content qw_bank)
