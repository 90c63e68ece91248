// The permission model: the catalogue of every permission the built-in command
// families define, the resolved grant, and the CommandAuthority that answers
// whether a command address may be called from a given origin and window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/url.hpp"
#include "base/url_pattern.hpp"

namespace velmar {

// A JSON-like scope entry: null, boolean, number, text, list or map.
using ScopeValue = nlohmann::json;

enum class TargetPlatform { Linux, MacOS, Windows, Android, iOS };

struct PermissionRecord {
  std::string identifier;  // unqualified, e.g. "allow-set-title"
  std::optional<std::string> description;
  std::optional<std::uint64_t> version;  // positive when present
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<TargetPlatform>> platforms;  // absent: every platform
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // stored order
};

// std::less<> on std::string compares through char_traits<char>, i.e. as
// unsigned bytes, which is the ordering the catalogue and the grant require;
// the transparent form also allows lookups by string_view.
template <class V>
using ByteOrderedMap = std::map<std::string, V, std::less<>>;

struct PermissionManifest {
  std::optional<PermissionGroup> default_group;
  ByteOrderedMap<PermissionRecord> permissions;
  ByteOrderedMap<PermissionGroup> groups;
  std::optional<ScopeValue> global_scope_schema;
};

// Family key ("core:window", or the umbrella "core") -> its manifest.
using PermissionCatalog = ByteOrderedMap<PermissionManifest>;

// The ten compiled-in entries.
PermissionCatalog build_permission_catalog();

using ScopeId = std::uint64_t;

struct ScopeRecord {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// Where a grant entry holds: local pages, or remote pages whose address the
// pattern accepts.
class OriginKind {
 public:
  static OriginKind local() { return OriginKind(); }
  static OriginKind remote(UrlPattern pattern) { return OriginKind(std::move(pattern)); }

  bool is_local() const { return !pattern_.has_value(); }
  // The remote entry's pattern; nullptr for a local entry.
  const UrlPattern* pattern() const { return pattern_ ? &*pattern_ : nullptr; }

 private:
  OriginKind() = default;
  explicit OriginKind(UrlPattern pattern) : pattern_(std::move(pattern)) {}
  std::optional<UrlPattern> pattern_;
};

// Where an invoke came from: a local page, or a remote page at `page_url`.
class RequestOrigin {
 public:
  static RequestOrigin local() { return RequestOrigin(); }
  static RequestOrigin remote(Url page_url) { return RequestOrigin(std::move(page_url)); }

  bool is_local() const { return !page_url_.has_value(); }
  const Url* page_url() const { return page_url_ ? &*page_url_ : nullptr; }

 private:
  RequestOrigin() = default;
  explicit RequestOrigin(Url page_url) : page_url_(std::move(page_url)) {}
  std::optional<Url> page_url_;
};

// One way in which a command may be called (or, in the denied map, is forbidden).
struct CommandGrant {
  OriginKind origin = OriginKind::local();
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web view labels
  std::optional<ScopeId> scope;
};

struct GrantTable {
  // Keyed by command address exactly as a page sends it.
  ByteOrderedMap<std::vector<CommandGrant>> allowed;
  ByteOrderedMap<std::vector<CommandGrant>> denied;
  std::map<ScopeId, ScopeRecord> command_scopes;
  ByteOrderedMap<ScopeRecord> global_scopes;  // by family key
  bool app_acl = false;
};

// The application's grant: it declares no capability, so every map is empty.
GrantTable build_grant();

// Immutable after construction, so any thread may read it.
class CommandAuthority {
 public:
  CommandAuthority(PermissionCatalog catalog, GrantTable grant);

  // The grant entries under which `command` may run, or nothing. A denied entry
  // whose origin matches wins outright; label patterns only narrow allowed entries.
  std::optional<std::vector<CommandGrant>> resolve_access(std::string_view command,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          const RequestOrigin& origin) const;

  bool app_acl() const { return grant_.app_acl; }
  const ScopeRecord* command_scope(ScopeId id) const;
  const ScopeRecord* global_scope(std::string_view family_key) const;
  const PermissionManifest* manifest(std::string_view family_key) const;
  const PermissionCatalog& catalog() const { return catalog_; }

 private:
  PermissionCatalog catalog_;
  GrantTable grant_;
};

}  // namespace velmar
