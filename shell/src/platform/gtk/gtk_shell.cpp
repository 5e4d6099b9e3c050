/*
 * Implements GtkShell with GTK and WebKitGTK. run builds a web context with persistent data
 * directories, serves the norvane scheme from the AssetServer, injects the config and bridge
 * scripts, routes script messages to the Bridge, then creates the view and window and blocks in
 * gtk_main. The C callbacks receive Impl as user data. Impl points at GtkShell's own settings,
 * assets and bridge, which are copied in at the start of run. Answers to calls return through the
 * message reply, and streamed channel messages go through send_to_channel, which evaluates a call
 * to __deliver in the page.
 */
#include "gtk_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "page_scripts.hpp"
#include "platform/gtk/window_setup.hpp"
#include "self_install.hpp"

namespace norvane::shell {

constexpr const char* kScheme = "norvane";
constexpr const char* kAppOrigin = "norvane://app";
// Must match both the detail in the "script-message-with-reply-received::norvane" signal name and
// window.webkit.messageHandlers.norvane in the bridge script.
constexpr const char* kMessageHandler = "norvane";

// State shared with the C callbacks. The settings, assets and bridge pointers refer to members of
// the owning GtkShell and are set in run. reloaded_after_crash limits automatic reloads to one per
// process.
struct GtkShell::Impl {
  GtkShell* shell = nullptr;
  const AppSettings* settings = nullptr;
  const AssetServer* assets = nullptr;
  Bridge* bridge = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  bool reloaded_after_crash = false;
};

namespace {

std::string start_url(const AppSettings& settings) {
  // A non-empty dev_server_url takes precedence over the embedded origin.
  return settings.dev_server_url.empty() ? std::string(kAppOrigin) + "/" : settings.dev_server_url + "/";
}

// Pages of the application's own origin (or of the development server).
bool is_app_uri(const AppSettings& settings, const char* uri) {
  // A null URI counts as foreign.
  if (!uri) return false;
  const std::string text(uri);
  auto under = [&](const std::string& origin) {
    return !origin.empty() && (text == origin || text.rfind(origin + "/", 0) == 0);
  };
  return under(kAppOrigin) || under(settings.dev_server_url);
}

std::string read_text_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Scripts go into the top frame only. The manager keeps its own reference, so the local one is
// released right away.
void add_script(WebKitUserContentManager* content, const std::string& source, WebKitUserScriptInjectionTime when) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when,
                                                     nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Accepts exactly the origin, or the origin followed by "/" or "?"; any other host fails with
// NOT_FOUND. Exceptions from the asset server become FAILED errors carrying their message. Any
// status other than 200 gets the reason text "Not Found".
void answer_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* impl = static_cast<GtkShell::Impl*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string text = uri ? uri : "";
  if (text != kAppOrigin && text.rfind(std::string(kAppOrigin) + "/", 0) != 0 &&
      text.rfind(std::string(kAppOrigin) + "?", 0) != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetAnswer answer;
  try {
    answer = impl->assets->answer(path ? path : "");
  } catch (const std::exception& e) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the body, so the stream does not depend on answer outliving this function.
  // The local references are dropped once the response has been handed to the request.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.status, answer.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // With explicit headers the response's content type alone is not sent: put it in the headers too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (!answer.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Refuses the message when no bridge is set, the message is not a string, or the view's current
// page is not an app URI. The reply and the JS context are referenced before invoke and released
// inside the callback, so the Bridge must call that callback exactly once. request is freed as
// soon as invoke returns, so invoke must not keep the pointer. Returning TRUE tells WebKit a reply
// will be given.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer user_data) {
  auto* impl = static_cast<GtkShell::Impl*>(user_data);
  Bridge* bridge = impl->bridge;
  if (!bridge || !jsc_value_is_string(value) || !is_app_uri(*impl->settings, webkit_web_view_get_uri(impl->view))) {
    webkit_script_message_reply_return_error_message(reply, "bridge not available to this page");
    return TRUE;
  }
  char* request = jsc_value_to_string(value);
  JSCContext* js = jsc_value_get_context(value);
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  bridge->invoke(request, [reply, js](bool ok, const nlohmann::json& value_or_error) {
    nlohmann::json answer = ok ? nlohmann::json{{"ok", true}, {"value", value_or_error}}
                               : nlohmann::json{{"ok", false}, {"error", value_or_error}};
    JSCValue* result = jsc_value_new_string(js, answer.dump().c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  g_free(request);
  return TRUE;
}

// Navigations stay on the application's origin; other addresses open in the
// user's browser. New windows (documents opened by the client) get a window of their own.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  auto* impl = static_cast<GtkShell::Impl*>(user_data);
  // Other decision types, such as responses, get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // Navigations in child views, on app URIs, or to about:, blob: and data: proceed normally.
  if (view != impl->view || is_app_uri(*impl->settings, uri) || (uri && (g_str_has_prefix(uri, "about:") ||
                                                                     g_str_has_prefix(uri, "blob:") ||
                                                                     g_str_has_prefix(uri, "data:")))) {
    return FALSE;
  }
  if (uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "mailto:"))) {
    gtk_show_uri_on_window(GTK_WINDOW(impl->window), uri, GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The child's "close" signal destroys its own window; the main window and its gtk_main_quit
// handler are unaffected.
void on_child_ready(WebKitWebView* child, gpointer) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(child));
  g_signal_connect_swapped(child, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_widget_show_all(window);
}

// The related view shares the main view's context, so the scheme handler and website data reach
// the child; it is shown only on "ready-to-show".
GtkWidget* on_create_window(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
  GtkWidget* child = webkit_web_view_new_with_related_view(view);
  g_signal_connect(child, "ready-to-show", G_CALLBACK(on_child_ready), nullptr);
  return child;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer user_data) {
  auto* impl = static_cast<GtkShell::Impl*>(user_data);
  std::fprintf(stderr, "norvane-desktop: the web view's process ended (reason %d)\n", static_cast<int>(reason));
  // A crash reloads the page once; nothing here clears the flag, so a second crash leaves the view
  // as it is.
  if (!impl->reloaded_after_crash) {
    impl->reloaded_after_crash = true;
    webkit_web_view_reload(view);
  }
}

// Without a GPU render node, GL compositing runs in software (llvmpipe) and costs start-up
// time and memory; WebKit's CPU rendering path is then the faster one.
bool has_gpu_render_node() {
  // The error_code overload turns a missing /dev/dri into an empty loop and a false result instead
  // of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The icon is optional: a missing asset or a PNG that fails to decode leaves the default icon. The
// loader must close successfully before its pixbuf is read.
void set_window_icon(GtkWindow* window, const AssetServer& assets) {
  const EmbeddedFile* icon = assets.find("/favicons/web-app-manifest-192x192.png");
  if (!icon) return;
  const std::string png = assets.read(*icon);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  }
  g_object_unref(loader);
}

// Runs the task once and removes the idle source. delete_task is its destroy notifier and frees
// the heap-allocated function afterwards.
gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

// Impl's pointers to settings, assets and bridge are filled in by run, not here.
GtkShell::GtkShell(AppSettings settings, const AssetServer& assets, ShellLaunch launch)
    : settings_(std::move(settings)), assets_(assets), launch_(std::move(launch)), impl_(new Impl) {
  impl_->shell = this;
}

GtkShell::~GtkShell() { delete impl_; }

// bridge_ is copied into Impl here, so set_bridge must be called before run for the callbacks to
// see it. gtk_init_check must succeed before any GTK or WebKit object is created.
int GtkShell::run(int& argc, char**& argv) {
  impl_->settings = &settings_;
  impl_->assets = &assets_;
  impl_->bridge = bridge_;
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");

  // Persistent storage for the client's queue, cache and session.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/norvane";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/norvane";
  // The data manager places its files under the XDG user data and cache directories. The context
  // keeps its own reference, so the local one is dropped.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                    "base-cache-directory", cache_dir.c_str(), nullptr);
  impl_->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (!impl_->context) throw std::runtime_error("cannot create the web view's context");

  // Impl is the scheme handler's user data. Marking the scheme secure and CORS-enabled changes how
  // WebKit treats pages and requests on norvane:.
  webkit_web_context_register_uri_scheme(impl_->context, kScheme, answer_scheme_request, impl_, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  impl_->content = webkit_user_content_manager_new();
  // Both scripts run at document start, config first, so the page's own code sees them. The test
  // script runs only with test_hooks and a non-empty NORVANE_TEST_SCRIPT, and an unreadable file
  // makes run throw.
  add_script(impl_->content, config_script(settings_.service_base_url), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  add_script(impl_->content, bridge_script(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  if (settings_.test_hooks) {
    if (const char* test_script = std::getenv("NORVANE_TEST_SCRIPT"); test_script && *test_script) {
      add_script(impl_->content, read_text_file(test_script), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    }
  }
  // The handler is registered with the reply variant in the default script world, so
  // on_bridge_message can answer through a WebKitScriptMessageReply.
  g_signal_connect(impl_->content, "script-message-with-reply-received::norvane", G_CALLBACK(on_bridge_message), impl_);
  webkit_user_content_manager_register_script_message_handler_with_reply(impl_->content, kMessageHandler, nullptr);

  impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context,
                                             "user-content-manager", impl_->content, nullptr));
  if (!impl_->view) throw std::runtime_error("cannot create the web view");

  WebKitSettings* web_settings = webkit_web_view_get_settings(impl_->view);
  // Developer tools are enabled only when a development server is set, and console output goes to
  // stdout only in test mode.
  webkit_settings_set_enable_developer_extras(web_settings, !settings_.dev_server_url.empty());
  webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, settings_.test_hooks);
  webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(on_decide_policy), impl_);
  g_signal_connect(impl_->view, "create", G_CALLBACK(on_create_window), impl_);
  g_signal_connect(impl_->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), impl_);

  impl_->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!impl_->window) throw std::runtime_error("cannot create the window");
  apply_window_settings(GTK_WINDOW(impl_->window), settings_.window);
  g_set_prgname(settings_.identifier.c_str());
  g_set_application_name(settings_.product_name.c_str());
  set_window_icon(GTK_WINDOW(impl_->window), assets_);
  gtk_container_add(GTK_CONTAINER(impl_->window), GTK_WIDGET(impl_->view));
  // Closing the main window ends gtk_main, so run returns 0 afterwards.
  g_signal_connect(impl_->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(impl_->view, start_url(settings_).c_str());
  gtk_widget_show_all(impl_->window);
  gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
  gtk_main();
  return 0;
}

// The thread is detached and nothing joins it, so the task must not depend on objects that may end
// before it finishes.
void GtkShell::run_in_background(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void GtkShell::run_on_ui(std::function<void()> task) {
  // The task runs later on the GLib main loop. Ownership of the heap copy passes to the idle
  // source.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

void GtkShell::send_to_channel(uint64_t channel, uint64_t index, bool last, const nlohmann::json& message) {
  // message.dump() yields JSON, which is a valid JavaScript expression. The leading guard makes
  // the script do nothing on pages without the bridge.
  const std::string script = "window.__NORVANE_SHELL__ && window.__NORVANE_SHELL__.__deliver(" +
                             std::to_string(channel) + ", " + std::to_string(index) + ", " +
                             (last ? "true" : "false") + ", " + message.dump() + ");";
  // No callback is given, so the script's result and any error are discarded.
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkShell::restart() {
  // Flushes buffered output before restart_process is called.
  std::fflush(stdout);
  std::fflush(stderr);
  restart_process(launch_.program, launch_.arguments);
}

}  // namespace norvane::shell
