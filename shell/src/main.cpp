// norvane-desktop: the Norvane desktop program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <glib.h>

#include "asset_server.hpp"
#include "bridge.hpp"
#include "build_info.hpp"
#include "embedded_table.hpp"
#include "http_client.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "release_manifest.hpp"
#include "self_install.hpp"
#include "settings.hpp"
#include "updater.hpp"

using namespace norvane::shell;

int main(int argc, char** argv) {
  // Diagnostics (and, in test variants, the page's console) reach a pipe line by line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Recognised only as the first argument, and answered before settings, HTTP or the window are
  // set up.
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("norvane-desktop %s\n", std::string(build_info().version).c_str());
    return 0;
  }
  try {
    std::vector<std::string> arguments(argv, argv + argc);
    AppSettings settings = make_settings(build_info(), std::getenv("NORVANE_SERVICE_URL"));
    // Runs before the updater or the shell can start threads that use HttpClient.
    init_http();

    AssetServer assets(kClientTable, settings.content_security_policy,
                       [](const std::string& message) { g_debug("%s", message.c_str()); });

    const auto program = current_executable();
    // The user agent reads "Norvane/{version} ({platform key})".
    HttpClient http("Norvane/" + settings.version + " (" + current_platform_key() + ")");
    Updater updater({settings.updater_endpoint, settings.version, current_platform_key(), settings.release_public_key,
                     program},
                    http);
    UpdaterService updates(updater);

    // The shell hosts the bridge and then gets a pointer back to it; all these objects live on
    // this stack until run() returns.
    GtkShell shell(settings, assets, {program, arguments});
    Bridge bridge(shell, updates, [program] { return can_self_update(program); });
    shell.set_bridge(&bridge);
    return shell.run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norvane-desktop: error while running the application: %s\n", e.what());
    return 1;
  }
}
