qw_bench(print LIBS qw_richtext_display Qt6::Gui)
