qw_bench(largeText LIBS qw_richtext_display Qt6::Gui)
