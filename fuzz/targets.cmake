# The fuzz targets, one per directory under fuzz/, and the libraries each one links.
# Included by fuzz/CMakeLists.txt (libFuzzer builds) and by the replay tests of tests/reliability.
set(VORLAK_FUZZ_TARGETS loader stream roundtrip args)
# These two check their results with unvorlak's own reading of entries.
if(TARGET unvorlak_core)
  list(APPEND VORLAK_FUZZ_TARGETS intake unvorlak)
endif()
set(VORLAK_FUZZ_LIBS_loader vorlak_archive)
set(VORLAK_FUZZ_LIBS_intake vorlak_intake unvorlak_core)
set(VORLAK_FUZZ_LIBS_stream vorlak_explode)
set(VORLAK_FUZZ_LIBS_roundtrip vorlak_implode vorlak_explode)
set(VORLAK_FUZZ_LIBS_args vorlak_cli)
set(VORLAK_FUZZ_LIBS_unvorlak unvorlak_core)
