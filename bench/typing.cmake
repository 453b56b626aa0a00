qw_bench(typing LIBS qw_richtext_display Qt6::Gui)
