# The fuzz targets, each in NAME_fuzz.cpp with its seed corpus in
# fuzz/corpus/NAME; those in the second list read SCODL files with the
# tool's listing and preview.
set(SCODL_FUZZ_TARGETS convert lexer lexer_diff conversion_diff)
set(SCODL_FUZZ_INSPECT_TARGETS scodl_reader render)
