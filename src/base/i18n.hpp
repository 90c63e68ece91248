// The shell's words in the user's language: gettext catalogues of the text
// domain "velmar", looked up through the C library's libintl.
//
// Mark every text a person reads, never a log line:
//   tr("Open")                  translated where it is used;
//   tr_noop("Open")             marked only, in a table; pass it to tr() when shown.
// A "{}" in a text stands for a value filled in after translation, so a
// translation may move it. Stored menu labels mark their mnemonic with `&`.
// `xgettext --keyword=tr --keyword=tr_noop` finds both (see po/).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmar {

inline constexpr const char* kTextDomain = "velmar";

// The text in the user's language, or `msgid` itself when no catalogue has it.
// Safe on any thread once bind_translations() has run.
const char* tr(const char* msgid);

// Marks a text for the catalogue without translating it.
constexpr const char* tr_noop(const char* msgid) { return msgid; }

// `text` with its first "{}" replaced by `value`.
std::string fill_in(std::string_view text, std::string_view value);

// The language the texts come in: the catalogue's "Language" ("ko"), or "en"
// for the source texts.
std::string message_language();

// Where the catalogues are: the first `share/locale` folder found going up
// from the program's folder (three levels at most: an installed program in
// <prefix>/bin, the build tree's programs in their own subfolders), else
// `installed`, the install prefix's folder compiled in.
std::string translation_folder(std::string_view program_folder, std::string_view installed,
                               const std::function<bool(const std::string&)>& is_folder);

// Points the text domain at `folder`, with UTF-8 texts whatever the locale's
// character set. Call once, before any tr(), on the main thread.
void bind_translations(const std::string& folder);

// bind_translations() with translation_folder() of the running program.
void bind_translations_of_this_program();

}  // namespace velmar
