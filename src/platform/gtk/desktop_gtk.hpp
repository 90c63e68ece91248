// DesktopGtk: the desktop beyond the windows on a freedesktop session: the
// notification service, default programs, the file manager, recent files
// and the launcher entry.
#pragma once

#include "platform/platform.hpp"

namespace velmar::gtk {

class DesktopGtk final : public platform::Desktop {
 public:
  // `identity` must outlive the object.
  explicit DesktopGtk(const platform::AppIdentity& identity) : identity_(identity) {}

  platform::NotificationService notification_service() const override;
  std::uint64_t notify(const platform::DesktopNotice& notice, std::uint64_t replaces,
                       std::function<void(const std::string& key)> on_action) override;
  std::string guess_content_type(const std::string& name, const std::string& head) const override;
  bool content_type_is_a(const std::string& type, const std::string& kind) const override;
  void open_file(const std::filesystem::path& file) override;
  void show_file(const std::filesystem::path& file) override;
  void show_folder(const std::filesystem::path& folder) override;
  void add_recent_file(const std::filesystem::path& file) override;
  void show_progress(const std::optional<platform::LauncherProgress>& progress) override;

 private:
  const platform::AppIdentity& identity_;
};

}  // namespace velmar::gtk
