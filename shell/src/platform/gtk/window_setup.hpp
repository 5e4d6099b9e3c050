// The main window's properties: label, title, initial and minimum size.
#pragma once

#include <gtk/gtk.h>

#include "settings.hpp"

namespace norvane::shell {

void apply_window_settings(GtkWindow* window, const WindowSettings& settings);

}  // namespace norvane::shell
