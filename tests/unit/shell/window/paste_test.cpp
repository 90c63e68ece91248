// What a paste reads from the clipboard, and the script that hands it over.
#include "shell/window/paste.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

using Types = std::vector<std::string>;
// An origin only, scheme and host without a closing slash, because the cases compare it with a
// page's origin as text.
constexpr const char* kSite = "https://app.velmar.kr";

TEST(PastedImage, ReadOnlyAnImageTheWebViewWouldHideFromTheSitesOwnPage) {
  struct Case {
    const char* name;
    Types offered;
    PastePage page;
    // The type to read, or nothing where the paste is left to the web view.
    std::optional<std::string> read;
  };
  // The three values are the page's origin, the site's origin and whether the shell's own page is
  // showing. The last three cases change one of them each, and that alone is enough to read
  // nothing.
  const PastePage site{kSite, kSite, false};
  const Case cases[] = {
      {"a screenshot", {"TARGETS", "TIMESTAMP", "image/png"}, site, "image/png"},
      {"a photo", {"TARGETS", "image/jpeg"}, site, "image/jpeg"},
      {"PNG before JPEG", {"image/jpeg", "image/bmp", "image/png"}, site, "image/png"},
      {"other image types stay the web view's",
       {"image/gif", "image/webp", "image/bmp"},
       site,
       std::nullopt},
      {"text beside the image: the web view gives it to the page",
       {"image/png", "UTF8_STRING"},
       site,
       std::nullopt},
      {"copied files", {"image/png", "text/uri-list"}, site, std::nullopt},
      {"copied markup", {"text/html", "image/png"}, site, std::nullopt},
      {"plain text only", {"STRING", "TEXT", "COMPOUND_TEXT"}, site, std::nullopt},
      {"an empty clipboard", {}, site, std::nullopt},
      {"a page of another site",
       {"image/png"},
       {"https://elsewhere.example", kSite, false},
       std::nullopt},
      {"an opaque page", {"image/png"}, {"null", kSite, false}, std::nullopt},
      {"the shell's own page", {"image/png"}, {kSite, kSite, true}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pasted_image_type(c.offered, c.page), c.read);
  }
}

TEST(PastedImage, ScriptCarriesTheBytesInBase64UpToTheLimit) {
  using platform::PasteSource;
  // RFC 4648's vectors, each padding case; bytes above 0x7f stay bytes.
  EXPECT_EQ(pasted_image_script(PasteSource::Key, "image/png", std::string("foob")),
            R"(velmarArmPaste("image/png", "Zm9vYg==", true))");
  // Five bytes leave two over after the first group of three, hence one equals sign; the four
  // bytes of "foob" leave one over, hence two. The last argument is true for a key and false for
  // the menu.
  EXPECT_EQ(pasted_image_script(PasteSource::Menu, "image/jpeg", std::string("fooba")),
            R"(velmarArmPaste("image/jpeg", "Zm9vYmE=", false))");
  // The length 3 is given because the last byte is zero: without it the string would end after two
  // bytes. The bits of ff d8 00 split into 63, 61, 32 and 0, which base64 writes as "/9gA" with no
  // padding.
  EXPECT_EQ(pasted_image_script(PasteSource::Key, "image/png", std::string("\xff\xd8\x00", 3)),
            R"(velmarArmPaste("image/png", "/9gA", true))");
  // The limit is inclusive and counts the raw bytes, not the longer base64 text.
  EXPECT_TRUE(
      pasted_image_script(PasteSource::Key, "image/png", std::string(kPastedImageLimit, 'x')));
  // Too large, not given, or empty: the web view pastes alone.
  EXPECT_FALSE(
      pasted_image_script(PasteSource::Key, "image/png", std::string(kPastedImageLimit + 1, 'x')));
  EXPECT_FALSE(pasted_image_script(PasteSource::Key, "image/png", std::nullopt));
  EXPECT_FALSE(pasted_image_script(PasteSource::Key, "image/png", std::string()));
  // The type stands between double quotes in the script. This one holds a quote and a bracket that
  // would end the call early, so no script is made.
  EXPECT_FALSE(pasted_image_script(PasteSource::Key, "image/gif\")", std::string("GIF89a")));
}

}  // namespace
}  // namespace velmar
