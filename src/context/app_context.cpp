// Assembles the compiled-in application context.
#include "context/app_context.hpp"

#include "context/app_config.hpp"

namespace velmar {

AppContext build_app_context() {
  ShellConfig config = make_shell_config(hosted_app_url());
  PackageIdentity package = make_package_identity(config);
  // Catalogue and grant are moved into the authority, which alone keeps them.
  auto authority = std::make_shared<CommandAuthority>(build_permission_catalog(), build_grant());
  return AppContext{std::move(config), std::move(package), compiled_window_icon(), AssetTable(),
                    std::move(authority)};
}

}  // namespace velmar
