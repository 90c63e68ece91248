// The program's configuration values and the package identity.
#include "context/shell_config.hpp"

#include <stdexcept>

#include "context/app_config.hpp"

namespace velmar {

namespace {

// Fills the configuration from compiled-in values and the hosted address, then derives the package
// identity from it. make_shell_config() comes first, since make_package_identity() and
// base_address() read the result. Both of those also cope with absent optional fields by falling
// back to compiled-in values.
constexpr const char* kProductName = "velmar";
constexpr const char* kIdentifier = "kr.velmar.desktop";
constexpr const char* kDescription = "velmar desktop shell";
constexpr const char* kSourcePackageName = "velmar-desktop";

}  // namespace

// Turns the optional fields into name and value pairs in a fixed order. An unset field is left
// out, but one set to an empty string is still listed.
std::vector<std::pair<std::string, std::string>> header_list(const ResponseHeaders& headers) {
  std::vector<std::pair<std::string, std::string>> list;
  const auto add = [&list](const char* name, const std::optional<std::string>& value) {
    if (value) list.emplace_back(name, *value);
  };
  add("Access-Control-Allow-Credentials", headers.access_control_allow_credentials);
  add("Access-Control-Allow-Headers", headers.access_control_allow_headers);
  add("Access-Control-Allow-Methods", headers.access_control_allow_methods);
  add("Access-Control-Expose-Headers", headers.access_control_expose_headers);
  add("Access-Control-Max-Age", headers.access_control_max_age);
  add("Cross-Origin-Embedder-Policy", headers.cross_origin_embedder_policy);
  add("Cross-Origin-Opener-Policy", headers.cross_origin_opener_policy);
  add("Cross-Origin-Resource-Policy", headers.cross_origin_resource_policy);
  add("Permissions-Policy", headers.permissions_policy);
  add("Service-Worker-Allowed", headers.service_worker_allowed);
  add("Timing-Allow-Origin", headers.timing_allow_origin);
  add("X-Content-Type-Options", headers.x_content_type_options);
  return list;
}

ShellConfig make_shell_config(std::string_view hosted_url) {
  ShellConfig config;
  config.identity.product_name = kProductName;
  config.identity.version = std::string(app_version_text());
  config.identity.identifier = kIdentifier;

  // The main window and the content address below get the same URL; change them together.
  config.app.windows.push_back(main_window_spec(std::string(hosted_url)));

  config.build.content_address = WebAddress{std::string(hosted_url)};

  config.packaging.icon = {"icons/icon.icns", "icons/icon.ico", "icons/icon.png"};
  return config;
}

// Only a WebAddress counts. With no content address, or one of another kind, the local content
// address is returned.
std::string base_address(const ShellConfig& config) {
  if (config.build.content_address) {
    if (const auto* web = std::get_if<WebAddress>(&*config.build.content_address)) {
      return web->url;
    }
  }
  return std::string(kLocalContentAddress);
}

PackageIdentity make_package_identity(const ShellConfig& config) {
  const std::string version_text =
      config.identity.version.value_or(std::string(app_version_text()));
  auto version = SemVer::parse(version_text);
  // Checked before the version is moved out below, since a failed parse holds an error and no
  // version. The exception carries both the text and the parser's message.
  if (!version) {
    throw std::runtime_error("invalid version \"" + version_text + "\": " + version.error());
  }
  PackageIdentity identity;
  // The source package name stands in only when the product name is absent, not when it is empty.
  identity.name = config.identity.product_name.value_or(kSourcePackageName);
  identity.version = std::move(*version);
  identity.description = kDescription;
  identity.source_package_name = kSourcePackageName;
  return identity;
}

}  // namespace velmar
