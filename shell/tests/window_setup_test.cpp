// The main window under a real display (run through xvfb-run).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>

#include "platform/gtk/window_setup.hpp"

using namespace norvane::shell;

namespace {

// Pumps pending GTK events 50 times with 10 ms pauses, roughly half a second, so map and resize
// requests are applied before any size is read.
void settle() {
  for (int i = 0; i < 50; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class WindowSetup : public ::testing::Test {
 protected:
  // The assert fails when no display can be opened, which stops the suite before any window is
  // created.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  void SetUp() override {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_window_settings(window_, WindowSettings{});
    gtk_widget_show_all(GTK_WIDGET(window_));
    // Settling here means every test reads the size after the default settings have taken effect.
    settle();
  }
  // Each test gets a fresh window from SetUp, so resizes never carry over between cases.
  void TearDown() override { gtk_widget_destroy(GTK_WIDGET(window_)); }

  std::pair<int, int> size() {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    return {w, h};
  }

  GtkWindow* window_ = nullptr;
};

TEST_F(WindowSetup, OpensAsMainWithTitleAndSize) {
  EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(window_)), "main");
  EXPECT_STREQ(gtk_window_get_title(window_), "Norvane - Gestion complète de votre établissement scolaire !");
  EXPECT_EQ(size(), std::make_pair(1440, 900));
  EXPECT_TRUE(gtk_window_get_resizable(window_));
}

struct ResizeCase {
  int width, height;
  int expected_width, expected_height;
};

class WindowResize : public WindowSetup, public ::testing::WithParamInterface<ResizeCase> {};

// In each table row the expected size is the request raised to at least 1024 by 700; for example,
// 1000x900 becomes 1024x900.
TEST_P(WindowResize, NeverSmallerThan1024By700) {
  const auto& c = GetParam();
  // The resize is only a request, so the test settles before reading the resulting size.
  gtk_window_resize(window_, c.width, c.height);
  settle();
  EXPECT_EQ(size(), std::make_pair(c.expected_width, c.expected_height));
}

INSTANTIATE_TEST_SUITE_P(Table, WindowResize,
                         ::testing::Values(ResizeCase{800, 600, 1024, 700}, ResizeCase{1000, 900, 1024, 900},
                                           ResizeCase{1300, 650, 1300, 700}, ResizeCase{1200, 800, 1200, 800}));

}  // namespace
