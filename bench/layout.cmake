qw_bench(layout LIBS qw_richtext_display Qt6::Gui)
