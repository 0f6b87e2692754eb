# Each fuzz target's library (the lowest layer that holds what it parses) and its seed inputs.
# Used by fuzz/CMakeLists.txt (the libFuzzer programs) and tests/CMakeLists.txt (the replays).
set(TARVELO_FUZZ_LIB_zip_reader tarvelo_zip)
set(TARVELO_FUZZ_SEEDS_zip_reader ${PROJECT_SOURCE_DIR}/tests/data/zip)
set(TARVELO_FUZZ_LIB_key_value_store tarvelo_profile)
set(TARVELO_FUZZ_SEEDS_key_value_store ${PROJECT_SOURCE_DIR}/fuzz/seeds/key_value_store)
set(TARVELO_FUZZ_LIB_small_deflate tarvelo_zip)
set(TARVELO_FUZZ_SEEDS_small_deflate ${PROJECT_SOURCE_DIR}/fuzz/seeds/small_deflate)
set(TARVELO_FUZZ_LIB_block_deflate tarvelo_zip)
set(TARVELO_FUZZ_SEEDS_block_deflate ${PROJECT_SOURCE_DIR}/fuzz/seeds/block_deflate)
