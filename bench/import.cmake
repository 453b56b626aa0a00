qw_bench(import LIBS qw_content qw_bank)
