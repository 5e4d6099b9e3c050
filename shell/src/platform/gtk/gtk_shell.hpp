// The Linux platform layer: one GTK window holding a WebKitGTK web view, the
// norvane://app scheme answered from the embedded table, the script bridge and
// process control. A Windows backend would sit beside this folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "asset_server.hpp"
#include "bridge.hpp"
#include "settings.hpp"

namespace norvane::shell {

struct ShellLaunch {
  std::filesystem::path program;       // the file a restart starts again
  std::vector<std::string> arguments;  // argv of this start
};

class GtkShell : public BridgeHost {
 public:
  GtkShell(AppSettings settings, const AssetServer& assets, ShellLaunch launch);
  ~GtkShell() override;

  void set_bridge(Bridge* bridge) { bridge_ = bridge; }

  // Opens the window and runs the event loop until it is closed. Throws when the
  // display, the web view or the window cannot be set up.
  int run(int& argc, char**& argv);

  // BridgeHost
  void run_in_background(std::function<void()> task) override;
  void run_on_ui(std::function<void()> task) override;
  void send_to_channel(uint64_t channel, uint64_t index, bool last, const nlohmann::json& message) override;
  void restart() override;

  // Used by the C callbacks.
  struct Impl;

 private:
  AppSettings settings_;
  const AssetServer& assets_;
  ShellLaunch launch_;
  Bridge* bridge_ = nullptr;
  Impl* impl_;
};

}  // namespace norvane::shell
