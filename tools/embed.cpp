// Build tool: writes a header and a source file that hold files as byte arrays.
// usage: embed <out dir> <header name> <namespace> <name>=<path>...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: embed <out dir> <header> <namespace> name=path...\n");
    return 2;
  }
  const std::string dir = argv[1], header = argv[2], ns = argv[3];
  std::ofstream hpp(dir + "/" + header + ".hpp"), cpp(dir + "/" + header + ".cpp");
  if (!hpp || !cpp) {
    std::fprintf(stderr, "embed: cannot write into %s\n", dir.c_str());
    return 1;
  }
  hpp << "// Generated at build time; do not edit.\n#pragma once\n#include <span>\n"
         "#include <string_view>\n\nnamespace "
      << ns << " {\n";
  cpp << "// Generated at build time; do not edit.\n#include \"" << header << ".hpp\"\n\nnamespace "
      << ns << " {\nnamespace {\n";
  std::string accessors;
  for (int i = 4; i < argc; ++i) {
    const std::string entry = argv[i];
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "embed: expected name=path, got %s\n", entry.c_str());
      return 2;
    }
    const std::string name = entry.substr(0, eq), path = entry.substr(eq + 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed: cannot read %s\n", path.c_str());
      return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    hpp << "std::span<const unsigned char> " << name << "();\nstd::string_view " << name
        << "_text();\n";
    // One extra zero byte keeps text data usable as a C string.
    cpp << "const unsigned char " << name << "_data[] = {";
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      cpp << (n % 24 == 0 ? "\n" : "") << static_cast<unsigned>(bytes[n]) << ',';
    }
    cpp << "0};\n";
    accessors += "std::span<const unsigned char> " + name + "() { return {" + name + "_data, " +
                 std::to_string(bytes.size()) + "}; }\n";
    accessors += "std::string_view " + name + "_text() { return {reinterpret_cast<const char*>(" +
                 name + "_data), " + std::to_string(bytes.size()) + "}; }\n";
  }
  hpp << "}  // namespace " << ns << "\n";
  cpp << "}  // namespace\n\n" << accessors << "}  // namespace " << ns << "\n";
  return 0;
}
