qw_bench(gifWrite LIBS qw_export qw_print qw_content qw_dialogs qw_bank qw_platform_gui qw_system)
