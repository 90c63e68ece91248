# A short run of every fuzz target as part of the test suite: a clang build of
# fuzz/ inside this build folder, then a few seconds per target over its seeds.
# Without clang and its libFuzzer runtime the tests fail, or are skipped when
# VELMAR_OPTIONAL_TOOLS names clang.
set(fuzz_dir "${CMAKE_BINARY_DIR}/fuzz-clang")
set(fuzz_script "${PROJECT_SOURCE_DIR}/scripts/fuzz.sh")

add_test(NAME fuzz.build COMMAND bash "${fuzz_script}" build "${fuzz_dir}")
set_tests_properties(fuzz.build PROPERTIES
  LABELS fuzz FIXTURES_SETUP fuzz_build SKIP_RETURN_CODE 77 TIMEOUT 1200)

file(GLOB fuzz_targets RELATIVE "${PROJECT_SOURCE_DIR}/fuzz/corpus" "${PROJECT_SOURCE_DIR}/fuzz/corpus/*")
foreach(target IN LISTS fuzz_targets)
  add_test(NAME fuzz.${target} COMMAND bash "${fuzz_script}" smoke "${fuzz_dir}" ${target})
  set_tests_properties(fuzz.${target} PROPERTIES
    LABELS fuzz FIXTURES_REQUIRED fuzz_build SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
