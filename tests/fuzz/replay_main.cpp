// Runs a fuzz target's entry point once over each seed file named on the
// command line (or found in a named folder), as libFuzzer replays a corpus.
// Built with the ordinary test build, so every test run checks the seeds
// without a second, instrumented build; a broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stdout);  // so that the input is named when it aborts
  // An empty buffer still gets a valid pointer, as libFuzzer passes one.
  static const std::uint8_t empty = 0;
  LLVMFuzzerTestOneInput(
      bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(path)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "no such seed file or folder: %s\n", argv[i]);
      return 1;
    }
    for (const auto& file : files) replay(file);
    count += files.size();
  }
  if (count == 0) {
    std::fprintf(stderr, "no seeds to replay\n");
    return 1;
  }
  std::printf("%zu seeds replayed\n", count);
  return 0;
}
