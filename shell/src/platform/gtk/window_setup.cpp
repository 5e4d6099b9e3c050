#include "platform/gtk/window_setup.hpp"

namespace norvane::shell {

void apply_window_settings(GtkWindow* window, const WindowSettings& settings) {
  gtk_widget_set_name(GTK_WIDGET(window), settings.label.c_str());
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  // GTK itself keeps the window at least this size, whatever the window manager asks.
  GdkGeometry limits{};
  limits.min_width = settings.min_width;
  limits.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, TRUE);
}

}  // namespace norvane::shell
