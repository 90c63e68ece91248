// ShellConfig: the compiled-in configuration record in six sections, and the
// PackageIdentity derived from it. Absent settings (std::nullopt) stay distinct
// from empty ones, because the shell reads "not configured" differently.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/semver.hpp"
#include "context/window_spec.hpp"

namespace velmar {

// --- Identity ---------------------------------------------------------------

struct IdentitySection {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> executable_name;
};

// --- Application section: security settings ---------------------------------

// A content-security policy: one policy text, or directive name -> sources.
using CspDirectives = std::map<std::string, std::vector<std::string>>;
using ContentSecurityPolicy = std::variant<std::string, CspDirectives>;

// Either a flag for every directive, or the directive names left untouched.
using DisabledCspRewriting = std::variant<bool, std::vector<std::string>>;

struct AssetScopeLists {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  std::optional<bool> require_literal_leading_dot;
};
// A plain list of allowed paths, or allow and deny lists.
using AssetScope = std::variant<std::vector<std::string>, AssetScopeLists>;

struct LocalAssetAccess {
  bool enabled = false;
  AssetScope scope = std::vector<std::string>{};
};

struct BrownfieldPattern {
  friend bool operator==(const BrownfieldPattern&, const BrownfieldPattern&) = default;
};
struct IsolationPattern {
  std::string directory;
  friend bool operator==(const IsolationPattern&, const IsolationPattern&) = default;
};
using AppPattern = std::variant<BrownfieldPattern, IsolationPattern>;

// A capability declared inline in the configuration.
struct InlineCapability {
  std::string identifier;
  std::string description;
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
  std::vector<std::string> remote_urls;
  std::optional<std::vector<std::string>> platforms;
};
// A reference to a capability by identifier, or one declared inline.
using CapabilityEntry = std::variant<std::string, InlineCapability>;

// Well-known response headers added to locally served content.
struct ResponseHeaders {
  std::optional<std::string> access_control_allow_credentials;
  std::optional<std::string> access_control_allow_headers;
  std::optional<std::string> access_control_allow_methods;
  std::optional<std::string> access_control_expose_headers;
  std::optional<std::string> access_control_max_age;
  std::optional<std::string> cross_origin_embedder_policy;
  std::optional<std::string> cross_origin_opener_policy;
  std::optional<std::string> cross_origin_resource_policy;
  std::optional<std::string> permissions_policy;
  std::optional<std::string> service_worker_allowed;
  std::optional<std::string> timing_allow_origin;
  std::optional<std::string> x_content_type_options;
};
// The headers that are set, as (HTTP name, value) in the record's order.
std::vector<std::pair<std::string, std::string>> header_list(const ResponseHeaders& headers);

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp;
  std::optional<ContentSecurityPolicy> dev_csp;
  bool freeze_prototype = false;
  DisabledCspRewriting disabled_csp_rewriting = false;
  LocalAssetAccess asset_access;
  AppPattern pattern = BrownfieldPattern{};
  std::vector<CapabilityEntry> capabilities;
  std::optional<ResponseHeaders> headers;
};

struct TrayIconSettings {
  std::optional<std::string> id;
  std::string icon_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct ApplicationSection {
  std::vector<WindowSpec> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray_icon;
  bool with_global_api = false;
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
};

// --- Build section ----------------------------------------------------------

struct WebAddress {
  std::string url;
  friend bool operator==(const WebAddress&, const WebAddress&) = default;
};
struct LocalFolder {
  std::string path;
  friend bool operator==(const LocalFolder&, const LocalFolder&) = default;
};
struct FileList {
  std::vector<std::string> paths;
  friend bool operator==(const FileList&, const FileList&) = default;
};
using ContentAddress = std::variant<WebAddress, LocalFolder, FileList>;

struct HookCommand {
  std::string script;
  std::optional<std::string> cwd;
  bool wait = false;
};

struct RunnerSettings {
  std::string command;
  std::optional<std::string> cwd;
  std::optional<std::vector<std::string>> args;
};

struct BuildSection {
  std::optional<ContentAddress> content_address;
  std::optional<std::string> dev_server_url;
  std::optional<HookCommand> before_dev_command;
  std::optional<HookCommand> before_build_command;
  std::optional<HookCommand> before_packaging_command;
  std::optional<std::vector<std::string>> features;
  std::optional<RunnerSettings> runner;
  bool remove_unused_commands = false;
  std::vector<std::string> additional_watch_folders;
};

// --- Packaging section ------------------------------------------------------

struct AllTargets {
  friend bool operator==(const AllTargets&, const AllTargets&) = default;
};
using PackageTargets = std::variant<AllTargets, std::vector<std::string>>;

struct FileAssociation {
  std::vector<std::string> extensions;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> mime_type;
};

struct MacOsPackaging {
  std::optional<std::string> minimum_system_version = "10.13";
  std::vector<std::string> frameworks;
  std::optional<std::string> signing_identity;
  std::optional<std::string> entitlements;
};
struct IosPackaging {
  std::string minimum_system_version = "14.0";
  std::optional<std::string> development_team;
};
struct WindowsPackaging {
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> timestamp_url;
};
struct RpmPackaging {
  std::string release = "1";
  std::string epoch = "0";
  std::vector<std::string> depends;
};
struct DebPackaging {
  std::vector<std::string> depends;
  std::optional<std::string> section;
  std::optional<std::string> priority;
};
struct AndroidPackaging {
  std::uint32_t min_sdk_version = 24;
};

struct PackagingSection {
  PackageTargets targets = AllTargets{};
  std::vector<std::string> icon;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::string> homepage;
  std::optional<std::string> category;
  std::optional<std::string> license;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::optional<std::vector<std::string>> resources;
  std::optional<std::vector<std::string>> external_programs;
  std::optional<std::vector<FileAssociation>> file_associations;
  MacOsPackaging macos;
  IosPackaging ios;
  WindowsPackaging windows;
  RpmPackaging rpm;
  DebPackaging deb;
  AndroidPackaging android;
};

// --- The record -------------------------------------------------------------

struct ShellConfig {
  IdentitySection identity;
  ApplicationSection app;
  BuildSection build;
  PackagingSection packaging;
  // Command-family name -> that family's settings, handed over at family set-up.
  std::map<std::string, nlohmann::json> extensions;
};

// The program's configuration; `hosted_url` fills the content address and the
// main window's url.
ShellConfig make_shell_config(std::string_view hosted_url);

// "deskhost://localhost": the local content scheme's own address.
inline constexpr std::string_view kLocalContentAddress = "deskhost://localhost";

// The content address when it is a web address, else the local content address.
std::string base_address(const ShellConfig& config);

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string source_package_name;
};

// Throws std::runtime_error when the version text does not parse: the context
// cannot be built with a broken compiled-in version.
PackageIdentity make_package_identity(const ShellConfig& config);

}  // namespace velmar
