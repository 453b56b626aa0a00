qw_bench(scroll LIBS qw_richtext_display Qt6::Gui)
