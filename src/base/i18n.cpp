// The C library's gettext behind tr(). The language is chosen by libintl from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, once the toolkit has set the locale
// from the environment; LANGUAGE counts only when the message locale is not
// "C", the rule GTK's own words follow too, so a window never mixes languages.
#include "base/i18n.hpp"

#include <libintl.h>

#include <filesystem>
#include <system_error>

namespace velmar {

const char* tr(const char* msgid) {
  // The empty text would return the catalogue's header.
  if (msgid == nullptr || *msgid == '\0') return msgid;
  return dgettext(kTextDomain, msgid);
}

std::string fill_in(std::string_view text, std::string_view value) {
  std::string out(text);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::string message_language() {
  // The header entry, the translation of "", names the catalogue's language.
  const std::string_view header = dgettext(kTextDomain, "");
  constexpr std::string_view kField = "\nLanguage: ";
  std::string_view rest;
  if (header.starts_with(kField.substr(1))) {
    rest = header.substr(kField.size() - 1);
  } else if (const auto at = header.find(kField); at != std::string_view::npos) {
    rest = header.substr(at + kField.size());
  } else {
    return "en";
  }
  rest = rest.substr(0, rest.find('\n'));
  return rest.empty() ? "en" : std::string(rest);
}

std::string translation_folder(std::string_view program_folder, std::string_view installed,
                               const std::function<bool(const std::string&)>& is_folder) {
  std::filesystem::path folder(program_folder);
  for (int level = 0; level < 3 && folder.has_parent_path(); ++level) {
    folder = folder.parent_path();
    const auto candidate = (folder / "share" / "locale").string();
    if (is_folder(candidate)) return candidate;
  }
  return std::string(installed);
}

void bind_translations(const std::string& folder) {
  bindtextdomain(kTextDomain, folder.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

void bind_translations_of_this_program() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  bind_translations(translation_folder(error ? std::string() : program.parent_path().string(),
                                       VELMAR_INSTALLED_LOCALE_FOLDER, [](const std::string& path) {
                                         std::error_code ignored;
                                         return std::filesystem::is_directory(path, ignored);
                                       }));
}

}  // namespace velmar
