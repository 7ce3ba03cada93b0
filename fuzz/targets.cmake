# The fuzz targets, one per directory under fuzz/, and the libraries each one links.
# Included by fuzz/CMakeLists.txt (libFuzzer builds) and by the replay tests of tests/reliability.
# intake checks its results with the reading side's decoding of entries; unvorlak runs the whole
# program on each input.
set(VORLAK_FUZZ_TARGETS loader stream roundtrip reference args intake unvorlak image image_update recovery boot tape)
set(VORLAK_FUZZ_LIBS_loader vorlak_archive)
set(VORLAK_FUZZ_LIBS_intake vorlak_intake vorlak_recover)
set(VORLAK_FUZZ_LIBS_stream vorlak_explode)
set(VORLAK_FUZZ_LIBS_roundtrip vorlak_implode vorlak_explode)
set(VORLAK_FUZZ_LIBS_reference vorlak_implode)
# Sources a target takes from elsewhere: the engine's tests keep the plain reference packer.
set(VORLAK_FUZZ_SOURCES_reference ${PROJECT_SOURCE_DIR}/tests/implode/reference_packer.cpp)
set(VORLAK_FUZZ_INCLUDES_reference ${PROJECT_SOURCE_DIR}/tests/implode)
set(VORLAK_FUZZ_LIBS_args vorlak_cli)
set(VORLAK_FUZZ_LIBS_unvorlak unvorlak_core)
set(VORLAK_FUZZ_LIBS_image vorlak_image)
set(VORLAK_FUZZ_LIBS_image_update vorlak_image)
set(VORLAK_FUZZ_LIBS_recovery vorlak_recover)
list(APPEND VORLAK_FUZZ_TARGETS show)
set(VORLAK_FUZZ_LIBS_show vorlak_show)
set(VORLAK_FUZZ_LIBS_boot vorlak_boot)
set(VORLAK_FUZZ_LIBS_tape vorlak_tape vorlak_intake vorlak_recover)
