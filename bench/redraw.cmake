qw_bench(redraw LIBS qw_richtext_display Qt6::Gui)
