// The home folder the program runs with, settled before anything reads HOME.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmar {

struct HomeChoice {
  std::string home;     // the folder to run with; empty to leave HOME as it is
  std::string warning;  // why HOME was not used, for the log; empty when it was
};

// HOME when it is an absolute path to an existing folder; otherwise the
// account's home folder from the password database, if it names an absolute one.
HomeChoice choose_home(const char* home_variable,
                       const std::function<bool(const std::string&)>& is_directory,
                       const std::function<std::optional<std::string>()>& account_home);

// Decides with the real environment and password database and sets HOME for
// this process and the processes it starts. Call first in main: GLib keeps the
// first HOME it reads, and setenv is unsafe once other threads run. Returns
// the warning to log once logging is set up.
std::string settle_home();

}  // namespace velmar
