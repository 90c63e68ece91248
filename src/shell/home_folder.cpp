// Choosing the home folder: HOME, else the password database.
#include "shell/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace velmar {
namespace {

std::optional<std::string> account_home_folder() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, so 16384 bytes is then the starting point, not
  // a limit.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  int error;
  // ERANGE means the entry did not fit. The buffer doubles until it does, and any other result
  // ends the loop.
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
         ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null.
  if (error != 0 || !found || !found->pw_dir) return std::nullopt;
  // pw_dir points into the buffer, which goes away on return, so the text is copied.
  return std::string(found->pw_dir);
}

}  // namespace

// The tests run in order, and the first that fails words the warning. An empty HOME counts as not
// absolute, since its first character is the terminator.
HomeChoice choose_home(const char* home_variable,
                       const std::function<bool(const std::string&)>& is_directory,
                       const std::function<std::optional<std::string>()>& account_home) {
  std::string problem;
  if (!home_variable) {
    problem = "HOME is not set";
  } else if (home_variable[0] != '/') {
    // A relative HOME would put the user's files under whatever folder the
    // program was started in.
    problem = std::string("HOME \"") + home_variable + "\" is not an absolute path";
  } else if (!is_directory(home_variable)) {
    problem = std::string("HOME \"") + home_variable + "\" is not an existing folder";
  } else {
    return {};
  }
  // The password database is asked only once HOME has been turned down.
  const auto account = account_home();
  if (!account || account->empty() || (*account)[0] != '/') {
    return {"", problem + ", and the password database names no home folder"};
  }
  return {*account, problem + "; using the account's home folder " + *account};
}

std::string settle_home() {
  const auto choice = choose_home(
      std::getenv("HOME"),
      [](const std::string& path) {
        // With an error code, a folder that cannot be examined counts as no directory instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
      },
      account_home_folder);
  // The 1 lets setenv replace the value that was turned down.
  if (!choice.home.empty()) ::setenv("HOME", choice.home.c_str(), 1);
  return choice.warning;
}

}  // namespace velmar
