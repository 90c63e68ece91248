// The program's configuration record, base address and package identity.
#include "context/shell_config.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/url.hpp"

namespace velmar {
namespace {

// Pins the values a record built from one hosted address carries, then follows them into what is
// derived from it. The address goes into both the main window and the build section; base_address
// reads it back from the build section, and Url::parse resolves page paths under the result.
// make_package_identity takes name and version from the same record and parses the version text.
// Tests that alter a record work on their own copy, so the order in which they run does not
// matter.
constexpr const char* kHosted = "https://app.velmar.kr/";

TEST(ShellConfigTest, IdentityAndApplicationSection) {
  const ShellConfig config = make_shell_config(kHosted);
  EXPECT_EQ(config.identity.product_name, "velmar");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "kr.velmar.desktop");
  EXPECT_FALSE(config.identity.executable_name.has_value());

  // A fatal check, because the next line indexes element 0 and would read past the end of an empty
  // list.
  ASSERT_EQ(config.app.windows.size(), 1u);
  EXPECT_EQ(config.app.windows[0], main_window_spec(kHosted));
  EXPECT_FALSE(config.app.tray_icon.has_value());
  EXPECT_FALSE(config.app.with_global_api);
  EXPECT_FALSE(config.app.macos_private_api);
  EXPECT_FALSE(config.app.enable_gtk_app_id);
  EXPECT_TRUE(config.extensions.empty());
}

TEST(ShellConfigTest, SecuritySettingsAreDefaults) {
  // Given a record returned by value, binding to a member of it keeps the whole temporary alive as
  // long as this reference. Passing the record through a function that returns a reference would
  // lose that and leave it dangling.
  const SecuritySettings& security = make_shell_config(kHosted).app.security;
  EXPECT_FALSE(security.csp.has_value());
  EXPECT_FALSE(security.dev_csp.has_value());
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_EQ(security.disabled_csp_rewriting, DisabledCspRewriting(false));
  EXPECT_FALSE(security.asset_access.enabled);
  // get_if yields null when the variant holds another alternative, so the fatal check below must
  // come before the dereference. The scope has to be a plain list, and an empty one.
  const auto* allowed = std::get_if<std::vector<std::string>>(&security.asset_access.scope);
  ASSERT_NE(allowed, nullptr);
  EXPECT_TRUE(allowed->empty());
  EXPECT_TRUE(std::holds_alternative<BrownfieldPattern>(security.pattern));
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_FALSE(security.headers.has_value());
}

TEST(ShellConfigTest, BuildAndPackagingSections) {
  const ShellConfig config = make_shell_config(kHosted);
  ASSERT_TRUE(config.build.content_address.has_value());
  // Wrapping the text in WebAddress makes the comparison cover the variant's alternative as well
  // as its text.
  EXPECT_EQ(*config.build.content_address, ContentAddress(WebAddress{kHosted}));
  EXPECT_FALSE(config.build.dev_server_url.has_value());
  EXPECT_FALSE(config.build.before_dev_command.has_value());
  EXPECT_FALSE(config.build.before_build_command.has_value());
  EXPECT_FALSE(config.build.before_packaging_command.has_value());
  EXPECT_FALSE(config.build.features.has_value());  // absent, not an empty list
  EXPECT_FALSE(config.build.runner.has_value());
  EXPECT_FALSE(config.build.remove_unused_commands);
  EXPECT_TRUE(config.build.additional_watch_folders.empty());

  const PackagingSection& packaging = config.packaging;
  EXPECT_TRUE(std::holds_alternative<AllTargets>(packaging.targets));
  // Vector equality compares order too, so reordering the icons fails here just as dropping one
  // does.
  EXPECT_EQ(packaging.icon,
            (std::vector<std::string>{"icons/icon.icns", "icons/icon.ico", "icons/icon.png"}));
  EXPECT_FALSE(packaging.publisher.has_value());
  EXPECT_FALSE(packaging.copyright.has_value());
  EXPECT_FALSE(packaging.homepage.has_value());
  EXPECT_FALSE(packaging.resources.has_value());
  EXPECT_FALSE(packaging.file_associations.has_value());
  EXPECT_EQ(packaging.macos.minimum_system_version, "10.13");
  EXPECT_EQ(packaging.ios.minimum_system_version, "14.0");
  EXPECT_EQ(packaging.rpm.release, "1");
}

TEST(ShellConfigTest, BaseAddressIsTheWebContentAddressOnly) {
  ShellConfig config = make_shell_config(kHosted);
  EXPECT_EQ(base_address(config), kHosted);

  const struct {
    const char* name;
    std::optional<ContentAddress> address;
  } others[] = {
      {"local folder", ContentAddress(LocalFolder{"../dist"})},
      {"file list", ContentAddress(FileList{{"index.html", "app.js"}})},
      {"absent", std::nullopt},
  };
  // One record is reused and just its content address changes, so a different result can come from
  // nothing else. A folder, a file list and no address at all give the same fallback.
  for (const auto& row : others) {
    SCOPED_TRACE(row.name);
    config.build.content_address = row.address;
    EXPECT_EQ(base_address(config), "deskhost://localhost");
  }
}

TEST(ShellConfigTest, AppPathResolvesUnderTheHostedAddress) {
  const auto base = Url::parse(base_address(make_shell_config(kHosted)));
  ASSERT_TRUE(base.has_value());
  // The second argument is the base a relative reference resolves against. The base path is "/",
  // so "settings/profile.html" becomes "/settings/profile.html" on the same host.
  const auto page = Url::parse("settings/profile.html", &*base);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->href(), "https://app.velmar.kr/settings/profile.html");
}

TEST(ShellConfigTest, ResponseHeaderListKeepsOnlySetHeadersInOrder) {
  ResponseHeaders headers;
  EXPECT_TRUE(header_list(headers).empty());
  headers.x_content_type_options = "nosniff";
  headers.access_control_allow_methods = "GET";
  headers.cross_origin_opener_policy = "";  // set to empty is still set
  // The expected order differs from the order of assignment above: X-Content-Type-Options was set
  // first but comes out last.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Access-Control-Allow-Methods", "GET"},
      {"Cross-Origin-Opener-Policy", ""},
      {"X-Content-Type-Options", "nosniff"},
  };
  EXPECT_EQ(header_list(headers), expected);
}

TEST(PackageIdentityTest, ProgramValues) {
  const PackageIdentity identity = make_package_identity(make_shell_config(kHosted));
  EXPECT_EQ(identity.name, "velmar");
  EXPECT_EQ(identity.version.major, 0u);
  EXPECT_EQ(identity.version.minor, 1u);
  EXPECT_EQ(identity.version.patch, 0u);
  EXPECT_TRUE(identity.version.pre_release.empty());
  EXPECT_TRUE(identity.version.build.empty());
  EXPECT_EQ(identity.version.to_string(), "0.1.0");
  EXPECT_EQ(identity.authors, "");
  EXPECT_EQ(identity.description, "velmar desktop shell");
  EXPECT_EQ(identity.source_package_name, "velmar-desktop");
}

TEST(PackageIdentityTest, UnparsableVersionAbortsConstruction) {
  // In turn: nothing to parse, no patch number, a leading letter, a leading zero in the major
  // number, a hyphen with no pre-release after it, and no digits. Semantic versioning rejects all
  // six.
  for (const char* bad : {"", "0.1", "v0.1.0", "01.0.0", "0.1.0-", "zero"}) {
    SCOPED_TRACE(bad);
    // A fresh record for each text, so that the version is the one field that can cause the throw.
    ShellConfig config = make_shell_config(kHosted);
    config.identity.version = bad;
    EXPECT_THROW(make_package_identity(config), std::runtime_error);
  }
}

}  // namespace
}  // namespace velmar
