qw_bench(export LIBS qw_richtext_display)
