/* A small window at the top-left corner that offers one file (or any URI
   given with its scheme) as a drag source (text/uri-list), for drag-and-drop
   tests driven by xdotool. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                             guint info, guint time, gpointer uri) {
  (void)widget;
  (void)context;
  (void)info;
  (void)time;
  gchar* uris[] = {(gchar*)uri, NULL};
  gtk_selection_data_set_uris(data, uris);
}

/* The outcome of the drag on standard output: who took it, and how. */
static gboolean on_drag_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result,
                               gpointer data) {
  (void)widget;
  (void)context;
  (void)data;
  printf("failed %d\n", (int)result);
  fflush(stdout);
  return FALSE;
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  (void)widget;
  (void)data;
  printf("ended %s\n",
         gdk_drag_context_get_selected_action(context) == GDK_ACTION_COPY ? "copy" : "none");
  fflush(stdout);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: velmar-drag-source <file or uri>\n");
    return 2;
  }
  gchar* uri = strstr(argv[1], "://") ? g_strdup(argv[1]) : g_filename_to_uri(argv[1], NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "velmar-drag-source");
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
  GtkWidget* label = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(label), gtk_label_new("drag me"));
  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(label, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(label, "drag-data-get", G_CALLBACK(on_drag_data_get), uri);
  g_signal_connect(label, "drag-failed", G_CALLBACK(on_drag_failed), NULL);
  g_signal_connect(label, "drag-end", G_CALLBACK(on_drag_end), NULL);
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
