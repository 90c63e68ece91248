// The permission catalogue, the program's grant, and access resolution under
// grants built here.
#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace velmar {
namespace {

// Checks the permission catalogue, the program's own empty grant, and how a command authority
// decides on requests. The catalogue tests pin its sizes and the rule that ties identifiers to
// commands, so a record added or dropped by mistake shows up. The resolution tests combine the
// real catalogue with small grants made by the helpers, then ask for a command with a window
// label, a webview label and an origin. A grant is moved into its authority, so it has to be
// complete before that point.
std::string hyphenated(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

// The default group is dereferenced without a check, so the manifest must have one;
// GroupsNameExistingPermissions asserts that for the whole catalogue.
bool has_member(const PermissionManifest& manifest, const std::string& id) {
  const auto& members = manifest.default_group->members;
  return std::find(members.begin(), members.end(), id) != members.end();
}

// --- Catalogue ----------------------------------------------------------------

TEST(PermissionCatalogTest, TenEntriesInByteOrder) {
  const PermissionCatalog catalog = build_permission_catalog();
  std::vector<std::string> keys;
  // The catalogue iterates in key order, and "core" comes first because a prefix sorts before the
  // longer keys.
  for (const auto& [key, manifest] : catalog) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray",
                                            "core:webview", "core:window"}));
}

// Changing a family's commands means updating its row and the totals: one more command adds two
// records, one to allow it and one to deny it.
TEST(PermissionCatalogTest, FamilySizes) {
  const PermissionCatalog catalog = build_permission_catalog();
  const struct {
    const char* key;
    std::size_t records;
    std::size_t default_members;
  } rows[] = {
      {"core", 0, 9},           {"core:app", 30, 8},   {"core:event", 8, 4},
      {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
      {"core:resources", 2, 1}, {"core:tray", 24, 12}, {"core:webview", 36, 4},
      {"core:window", 156, 28},
  };
  std::size_t records = 0;
  // Pairing the command with its family counts a name once per family, so "new" in image, menu and
  // tray makes three entries.
  std::set<std::pair<std::string, std::string>> commands;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const PermissionManifest& manifest = catalog.at(row.key);
    EXPECT_EQ(manifest.permissions.size(), row.records);
    ASSERT_TRUE(manifest.default_group.has_value());
    EXPECT_EQ(manifest.default_group->members.size(), row.default_members);
    records += manifest.permissions.size();
    for (const auto& [id, record] : manifest.permissions) {
      for (const auto& command : record.allowed_commands) commands.emplace(row.key, command);
    }
  }
  // The rows add up to 326 records, exactly twice the 163 commands, since a command has an allow
  // and a deny record.
  EXPECT_EQ(records, 326u);
  EXPECT_EQ(commands.size(), 163u);

  std::vector<std::string> resources;
  for (const auto& [id, record] : catalog.at("core:resources").permissions) resources.push_back(id);
  EXPECT_EQ(resources, (std::vector<std::string>{"allow-close", "deny-close"}));
}

// The identifier is the action followed by the command name with underscores turned into hyphens,
// and a record names one command on one side only. An allow record must also have a deny twin for
// the same command.
TEST(PermissionCatalogTest, RecordsFollowTheAllowDenyRule) {
  for (const auto& [key, manifest] : build_permission_catalog()) {
    for (const auto& [id, record] : manifest.permissions) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_EQ(record.identifier, id);
      EXPECT_FALSE(record.description.has_value());
      EXPECT_FALSE(record.version.has_value());
      EXPECT_FALSE(record.scope_allow.has_value());
      EXPECT_FALSE(record.scope_deny.has_value());
      EXPECT_FALSE(record.platforms.has_value());
      if (id.starts_with("allow-")) {
        // Checked fatally because element 0 is read below.
        ASSERT_EQ(record.allowed_commands.size(), 1u);
        EXPECT_TRUE(record.denied_commands.empty());
        EXPECT_EQ(id, "allow-" + hyphenated(record.allowed_commands[0]));
        // Dropping the six characters of "allow-" leaves the name, so "allow-set-title" looks for
        // "deny-set-title".
        const auto deny = manifest.permissions.find("deny-" + id.substr(6));
        ASSERT_NE(deny, manifest.permissions.end());
        EXPECT_EQ(deny->second.denied_commands, record.allowed_commands);
      } else {
        ASSERT_TRUE(id.starts_with("deny-"));
        ASSERT_EQ(record.denied_commands.size(), 1u);
        EXPECT_TRUE(record.allowed_commands.empty());
        EXPECT_EQ(id, "deny-" + hyphenated(record.denied_commands[0]));
      }
    }
  }
}

// Members of "core" point at the default groups of other families, while members in a family point
// at its own permission records. A misspelt member would otherwise name nothing.
TEST(PermissionCatalogTest, GroupsNameExistingPermissions) {
  const PermissionCatalog catalog = build_permission_catalog();
  for (const auto& [key, manifest] : catalog) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(manifest.default_group.has_value());
    EXPECT_EQ(manifest.default_group->identifier, "default");
    EXPECT_EQ(manifest.default_group->description, "");
    EXPECT_TRUE(manifest.groups.empty());
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
    for (const std::string& member : manifest.default_group->members) {
      SCOPED_TRACE(member);
      if (key == "core") {
        ASSERT_TRUE(member.ends_with(":default"));
        // ":default" has eight characters, so "core:path:default" leaves "core:path", which must
        // be a catalogue key.
        const std::string family = member.substr(0, member.size() - 8);
        // Rules out a group that contains itself.
        EXPECT_NE(family, "core");
        EXPECT_TRUE(catalog.contains(family));
      } else {
        EXPECT_TRUE(manifest.permissions.contains(member));
      }
    }
  }
  // The order is compared too, and it differs from the sorted order of the catalogue keys.
  EXPECT_EQ(catalog.at("core").default_group->members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
}

// Samples both sides of the default groups: commands that belong to them and commands that need a
// permission of their own.
TEST(PermissionCatalogTest, DefaultGroupMembership) {
  const PermissionCatalog catalog = build_permission_catalog();
  const PermissionManifest& app = catalog.at("core:app");
  EXPECT_TRUE(has_member(app, "allow-deskhost-version"));
  EXPECT_FALSE(has_member(app, "allow-app-hide"));
  EXPECT_EQ(app.default_group->members.front(), "allow-version");
  // Of the commands the injected scripts send, only the maximize toggle is a default.
  EXPECT_TRUE(has_member(catalog.at("core:window"), "allow-internal-toggle-maximize"));
  EXPECT_FALSE(has_member(catalog.at("core:window"), "allow-start-dragging"));
  EXPECT_FALSE(has_member(catalog.at("core:webview"), "allow-print"));
  EXPECT_FALSE(has_member(catalog.at("core:webview"), "allow-set-webview-zoom"));
  // Menu's default group lists its allow- records in its own order, not identifier order.
  const auto& menu = catalog.at("core:menu").default_group->members;
  EXPECT_EQ(menu.front(), "allow-new");
  EXPECT_EQ(menu.back(), "allow-set-icon");
}

// Allowing a command in one family says nothing about the same name in another, so the records
// must exist separately.
TEST(PermissionCatalogTest, SameCommandInSeveralFamiliesHasSeparateRecords) {
  const PermissionCatalog catalog = build_permission_catalog();
  const std::pair<const char*, std::vector<const char*>> shared[] = {
      {"new", {"core:image", "core:menu", "core:tray"}},
      {"set_icon", {"core:menu", "core:tray", "core:window"}},
      {"close", {"core:resources", "core:window"}},
  };
  for (const auto& [command, families] : shared) {
    for (const char* family : families) {
      SCOPED_TRACE(std::string(family) + " " + command);
      const auto& permissions = catalog.at(family).permissions;
      // Identifiers use hyphens but the command itself keeps its underscore: set_icon is found
      // under "allow-set-icon".
      const std::string name = hyphenated(command);
      ASSERT_TRUE(permissions.contains("allow-" + name));
      EXPECT_EQ(permissions.at("allow-" + name).allowed_commands,
                std::vector<std::string>{command});
      EXPECT_TRUE(permissions.contains("deny-" + name));
    }
  }
}

// --- The program's grant ----------------------------------------------------

TEST(ProgramGrantTest, EmptyGrantResolvesNothing) {
  // With nothing allowed, no command resolves, whether it is in the catalogue, belongs to an
  // unknown plugin or has no plugin prefix. Local and remote requests are both refused.
  const GrantTable grant = build_grant();
  EXPECT_TRUE(grant.allowed.empty());
  EXPECT_TRUE(grant.denied.empty());
  EXPECT_TRUE(grant.command_scopes.empty());
  EXPECT_TRUE(grant.global_scopes.empty());

  const CommandAuthority authority(build_permission_catalog(), build_grant());
  EXPECT_FALSE(authority.app_acl());
  const auto remote = Url::parse("https://elsewhere.example/");
  ASSERT_TRUE(remote.has_value());
  for (const char* command :
       {"plugin:window|set_title", "plugin:window|start_dragging", "plugin:app|version",
        "plugin:webview|print", "plugin:__DESKHOST_CHANNEL__|fetch", "greet"}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(authority.resolve_access(command, "main", "main", RequestOrigin::local()));
    EXPECT_FALSE(authority.resolve_access(command, "main", "main", RequestOrigin::remote(*remote)));
  }
  // Unknown scopes and manifests are reported as null pointers, so callers must check before using
  // the result.
  EXPECT_EQ(authority.command_scope(0), nullptr);
  EXPECT_EQ(authority.global_scope("core:window"), nullptr);
  ASSERT_NE(authority.manifest("core:window"), nullptr);
  EXPECT_EQ(authority.manifest("core:window")->permissions.size(), 156u);
  // Manifests are found by their full key only; the family name without "core:" is not enough.
  EXPECT_EQ(authority.manifest("window"), nullptr);
  EXPECT_EQ(authority.catalog().size(), 10u);
}

// --- Resolution under grants built here ---------------------------------------

CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                         std::optional<ScopeId> scope = std::nullopt) {
  // The lists hold glob patterns. An empty list matches no label, so an entry with only windows
  // cannot be reached through the webview label.
  return CommandGrant{OriginKind::local(), std::move(windows), std::move(webviews), scope};
}

CommandGrant remote_grant(const char* pattern, std::vector<std::string> windows) {
  auto compiled = UrlPattern::compile(pattern);
  // These helpers return a value, which rules out a fatal assertion; the message names the pattern
  // that did not compile.
  EXPECT_TRUE(compiled.ok()) << pattern;
  return CommandGrant{OriginKind::remote(std::move(*compiled)), std::move(windows), {}, {}};
}

RequestOrigin remote_page(const char* url) {
  auto parsed = Url::parse(url);
  EXPECT_TRUE(parsed.has_value()) << url;
  return RequestOrigin::remote(std::move(*parsed));
}

// Only the grant varies between the tests; the catalogue is the real one.
CommandAuthority authority_with(GrantTable grant) {
  return CommandAuthority(build_permission_catalog(), std::move(grant));
}

constexpr const char* kSetTitle = "plugin:window|set_title";

// Denied entries are checked by command and origin. The one here names "settings", yet it blocks
// the local request from "main".
TEST(ResolveAccessTest, DeniedEntryWinsWhateverItsLabels) {
  GrantTable grant;
  grant.allowed[kSetTitle] = {local_grant({"*"}), remote_grant("https://*.example.com/*", {"*"})};
  // The denied entry names another window: labels of denied entries are not consulted.
  grant.denied[kSetTitle] = {local_grant({"settings"})};
  const CommandAuthority authority = authority_with(std::move(grant));

  EXPECT_FALSE(authority.resolve_access(kSetTitle, "main", "main", RequestOrigin::local()));
  // The denial is local only, so a remote page is still served by the remote entry.
  const auto remote =
      authority.resolve_access(kSetTitle, "main", "main", remote_page("https://a.example.com/"));
  ASSERT_TRUE(remote.has_value());
  // Two entries are allowed, but only the remote one fits this page's origin, so it is the only
  // one returned.
  ASSERT_EQ(remote->size(), 1u);
  EXPECT_FALSE((*remote)[0].origin.is_local());
}

// The kind of origin must agree before anything else counts: a local entry does not serve a remote
// page, nor a remote entry a local one. For remote pages the pattern also has to accept scheme,
// host and path, so http in place of https is enough to be refused.
TEST(ResolveAccessTest, OriginKinds) {
  GrantTable grant;
  grant.allowed["local-only"] = {local_grant({"*"})};
  grant.allowed["remote-only"] = {remote_grant("https://*.example.com/app/*", {"*"})};
  const CommandAuthority authority = authority_with(std::move(grant));

  const struct {
    const char* name;
    const char* command;
    std::optional<const char*> page;  // absent: local request
    bool granted;
  } rows[] = {
      {"local entry, local page", "local-only", std::nullopt, true},
      {"local entry, remote page", "local-only", "https://a.example.com/app/x", false},
      {"remote entry, local page", "remote-only", std::nullopt, false},
      {"remote entry, accepted page", "remote-only", "https://a.example.com/app/x", true},
      {"remote entry, other path", "remote-only", "https://a.example.com/other", false},
      {"remote entry, other host", "remote-only", "https://a.example.org/app/x", false},
      {"remote entry, other scheme", "remote-only", "http://a.example.com/app/x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RequestOrigin origin = row.page ? remote_page(*row.page) : RequestOrigin::local();
    EXPECT_EQ(authority.resolve_access(row.command, "main", "main", origin).has_value(),
              row.granted);
  }
}

// A pattern must cover the whole label and is case-sensitive: "mai" and "ain" do not match "main",
// while "main*" matches "main-2". '?' stands for exactly one character, and "[!a-z]" for one
// outside the range.
TEST(ResolveAccessTest, LabelGlobs) {
  const struct {
    const char* pattern;
    const char* label;
    bool matches;
  } rows[] = {
      {"*", "main", true},         {"*", "", true},
      {"ma?n", "main", true},      {"ma?n", "man", false},
      {"[a-z]ain", "main", true},  {"[a-z]ain", "Main", false},
      {"[!a-z]ain", "Main", true}, {"[!a-z]ain", "main", false},
      {"Main", "main", false},     {"mai", "main", false},
      {"ain", "main", false},      {"main*", "main-2", true},
      {"main", "main-2", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.label);
    // The same pattern is tried as a window pattern and as a webview pattern. The other label is
    // "unrelated", which shows that a match on either side is enough.
    GrantTable by_window, by_webview;
    by_window.allowed[kSetTitle] = {local_grant({row.pattern})};
    by_webview.allowed[kSetTitle] = {local_grant({}, {row.pattern})};
    const CommandAuthority windows = authority_with(std::move(by_window));
    const CommandAuthority webviews = authority_with(std::move(by_webview));
    EXPECT_EQ(windows.resolve_access(kSetTitle, row.label, "unrelated", RequestOrigin::local())
                  .has_value(),
              row.matches);
    EXPECT_EQ(webviews.resolve_access(kSetTitle, "unrelated", row.label, RequestOrigin::local())
                  .has_value(),
              row.matches);
  }
}

// The request matches entry 1 by its window and entry 3 by its webview, while entry 2 names
// another window and is left out. The kept entries stay in the order of the grant, and their scope
// ids lead to the scope records.
TEST(ResolveAccessTest, KeepsMatchingEntriesInOrder) {
  GrantTable grant;
  grant.allowed[kSetTitle] = {local_grant({"main"}, {}, 1), local_grant({"other"}, {}, 2),
                              local_grant({}, {"main"}, 3)};
  grant.command_scopes[1] = ScopeRecord{{ScopeValue::object({{"path", "$HOME/*"}})}, {}};
  grant.global_scopes["core:window"] = ScopeRecord{{}, {ScopeValue(true)}};
  const CommandAuthority authority = authority_with(std::move(grant));

  const auto kept = authority.resolve_access(kSetTitle, "main", "main", RequestOrigin::local());
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].scope, 1u);
  EXPECT_EQ((*kept)[1].scope, 3u);
  // An allowed list exists for the command, but no entry matches, so the result is absent rather
  // than an empty list.
  EXPECT_FALSE(authority.resolve_access(kSetTitle, "x", "y", RequestOrigin::local()));

  ASSERT_NE(authority.command_scope(1), nullptr);
  EXPECT_EQ(authority.command_scope(1)->allow.at(0).at("path"), "$HOME/*");
  // Scope id 2 is used by an entry but has no record, and looking it up gives null.
  EXPECT_EQ(authority.command_scope(2), nullptr);
  ASSERT_NE(authority.global_scope("core:window"), nullptr);
  EXPECT_EQ(authority.global_scope("core:window")->deny.size(), 1u);
}

// The command text is compared as a whole: no trimming, no case folding and no splitting at '|'.
// Granting "plugin:window|close|extra" therefore does not grant "plugin:window|close", and a
// trailing space is enough to miss.
TEST(ResolveAccessTest, CommandAddressIsUsedExactlyAsGiven) {
  GrantTable grant;
  grant.allowed[kSetTitle] = {local_grant({"*"})};
  grant.allowed["plugin:window|close|extra"] = {local_grant({"*"})};
  const CommandAuthority authority = authority_with(std::move(grant));

  for (const char* other : {"plugin:window|set_title|extra", "Plugin:window|set_title",
                            "plugin:window|set_title ", "set_title", "plugin:window|close"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(authority.resolve_access(other, "main", "main", RequestOrigin::local()));
  }
  // The same string with its extra segment resolves, because it equals the granted key exactly.
  EXPECT_TRUE(authority.resolve_access("plugin:window|close|extra", "main", "main",
                                       RequestOrigin::local()));
}

}  // namespace
}  // namespace velmar
