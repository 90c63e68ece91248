// Web view commands.
#include "shell/commands/webview_commands.hpp"

#include "shell/commands/command_args.hpp"

namespace velmar {

// Registers two handlers that act on the window that window_command passes them, and moves
// `print_script` into the table. Printing replies before it calls the control, zooming after.
CommandTable webview_commands(const PermissionCatalog& catalog, const HostServices& host,
                              std::string print_script) {
  CommandTable table{
      "webview", catalogue_commands(catalog, "webview"), {}, std::move(print_script)};
  table.handlers["print"] = window_command(host.app, [](Invoke& invoke, platform::Window& window) {
    // The promise settles once the dialog is asked for, not when printing ends.
    invoke.respond(json_reply(nullptr));
    window.control().print();
  });
  table.handlers["set_webview_zoom"] =
      window_command(host.app, [](Invoke& invoke, platform::Window& window) {
        auto value = read_argument(invoke, "value", read_positive_number);
        // A value the reader rejects ends here with the reader's error, leaving the zoom as it
        // was.
        if (!value) return invoke.respond(error_reply(value.error()));
        window.control().set_zoom(*value);
        invoke.respond(json_reply(nullptr));
      });
  return table;
}

}  // namespace velmar
