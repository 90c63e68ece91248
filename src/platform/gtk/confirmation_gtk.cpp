// The confirmation dialog.
#include "platform/gtk/confirmation_gtk.hpp"

#include "platform/gtk/log_gtk.hpp"

namespace velmar::gtk {
namespace {

struct Pending {
  std::function<void(bool)> answer;
  bool answered = false;

  void give(bool accepted) {
    if (answered) return;
    answered = true;
    guarded("confirmation answer", [&] { answer(accepted); });
  }
};

}  // namespace

void show_confirmation(GtkWindow* parent, const platform::Confirmation& question,
                       std::function<void(bool accepted)> answer) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.message.c_str());
  // Plain text: the address is the page's, never markup.
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           question.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* cancel =
      gtk_dialog_add_button(GTK_DIALOG(dialog), question.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
  // A key the user meant for the page (Return, space) lands on Cancel.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);

  auto* pending = new Pending{std::move(answer)};
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                     static_cast<Pending*>(data)->give(response == GTK_RESPONSE_ACCEPT);
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   pending);
  // Closed with its window, or by any other way than a button: not accepted.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* state = static_cast<Pending*>(data);
                     state->give(false);
                     delete state;
                   }),
                   pending);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(cancel);
}

}  // namespace velmar::gtk
