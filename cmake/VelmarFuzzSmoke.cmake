# Fuzz targets in the test suite, in two forms:
# - fuzz.<target> (label fuzz): each target's entry point, built with this
#   build's compiler and flags, replays its committed seeds. Part of every run.
# - libfuzzer.<target> (label libfuzzer): a clang build of fuzz/ with libFuzzer,
#   AddressSanitizer and UBSan inside this build folder, then a few seconds of
#   fuzzing per target. A second full build, so left out of scripts/test.sh
#   unless asked for (scripts/test.sh -L libfuzzer). Without clang and its
#   libFuzzer runtime these fail, or are skipped when VELMAR_OPTIONAL_TOOLS
#   names clang. Long runs: scripts/fuzz.sh.
add_subdirectory("${PROJECT_SOURCE_DIR}/fuzz" "${CMAKE_BINARY_DIR}/fuzz")

set(fuzz_dir "${CMAKE_BINARY_DIR}/fuzz-clang")
set(fuzz_script "${PROJECT_SOURCE_DIR}/scripts/fuzz.sh")

add_test(NAME libfuzzer.build COMMAND bash "${fuzz_script}" build "${fuzz_dir}")
set_tests_properties(libfuzzer.build PROPERTIES
  LABELS libfuzzer FIXTURES_SETUP libfuzzer_build SKIP_RETURN_CODE 77 TIMEOUT 1200)

file(GLOB fuzz_targets RELATIVE "${PROJECT_SOURCE_DIR}/fuzz/corpus" "${PROJECT_SOURCE_DIR}/fuzz/corpus/*")
foreach(target IN LISTS fuzz_targets)
  add_test(NAME libfuzzer.${target} COMMAND bash "${fuzz_script}" smoke "${fuzz_dir}" ${target})
  set_tests_properties(libfuzzer.${target} PROPERTIES
    LABELS libfuzzer FIXTURES_REQUIRED libfuzzer_build SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
