/*
 * Drives Updater end to end against a local HTTP server that serves the release manifest and
 * download. Each test sets a manifest, and optionally a download file, in the server's public
 * fields. It then builds an Updater for version 0.2.2 on linux-x86_64 that trusts the signer key.
 * check fetches an offer; download_and_install, given that offer's rid, fetches, verifies and
 * replaces the program file. The tests cover which versions are offered, which signatures and
 * trusted comments pass, and the reported progress events. Failures must leave the old program and
 * no stray files.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "minisign.hpp"
#include "test_keys.hpp"
#include "updater.hpp"

using namespace norvane::shell;
using namespace norvane::shell::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A real HTTP server on a free port standing in for the service's releases.
class ReleaseServer {
 public:
  // Handlers read the public fields when a request arrives, so tests set them before calling the
  // Updater. They also record the headers received for later checks.
  ReleaseServer() {
    server_.Get("/releases/latest.json", [this](const httplib::Request& req, httplib::Response& res) {
      seen_user_agent = req.get_header_value("User-Agent");
      seen_custom = req.get_header_value("X-Norvane-Test");
      // A 204 reply carries no body even when manifest_body is set.
      res.status = manifest_status;
      if (manifest_status != 204) res.set_content(manifest_body, "application/json");
    });
    server_.Get("/releases/file.bin", [this](const httplib::Request&, httplib::Response& res) {
      // Any status other than 200 is sent with no body.
      if (file_status != 200) {
        res.status = file_status;
        return;
      }
      if (chunked) {
        // The chunked provider sends the whole body in one piece without a Content-Length header,
        // so the client cannot know the size in advance.
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
          sink.write(file_body.data(), file_body.size());
          sink.done();
          return true;
        });
      } else {
        res.set_content(file_body, "application/octet-stream");
      }
    });
    // Binding first gives the port the system picked, and the loop waits until the listening
    // thread is running, so the first request cannot race server start-up.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ReleaseServer() {
    // stop makes listen_after_bind return, which lets the join finish.
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  int manifest_status = 200;
  std::string manifest_body;
  int file_status = 200;
  std::string file_body;
  bool chunked = false;
  std::string seen_user_agent, seen_custom;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class UpdaterTest : public ::testing::Test {
 protected:
  // Key pairs are made once per suite because each costs a run of the minisign tool; each test
  // still gets its own folder holding only the program file.
  static void SetUpTestSuite() {
    keys_dir_ = make_temp_dir("nv-updater-keys");
    signer_ = make_key_pair(keys_dir_, "signer");
    other_ = make_key_pair(keys_dir_, "other");
  }
  static void TearDownTestSuite() { fs::remove_all(keys_dir_); }

  void SetUp() override {
    dir_ = make_temp_dir("nv-updater");
    program_ = dir_ / "norvane-desktop";
    write_file(program_, "version 0.2.2");
    fs::permissions(program_, fs::perms(0755));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds a manifest with one platform entry whose url points at this server; key lets a test
  // offer another platform instead of this one.
  std::string manifest(const std::string& version, const std::string& signature,
                       const std::string& key = "linux-x86_64", const std::string& url_path = "/releases/file.bin") {
    json m = {{"version", version},
              {"notes", "Notes"},
              {"pub_date", "2025-03-01T08:00:00Z"},
              {"platforms", {{key, {{"url", server_.base() + url_path}, {"signature", signature}}}}}};
    return m.dump();
  }

  // Signature (base64 of the .minisig file) of `content` by `key`, with the trusted
  // comment scripts/sign-release writes for version 0.3.0 unless told otherwise.
  // `altered_comment` then replaces the signed comment's text after signing.
  std::string signature_of(const std::string& content, const KeyPair& key, bool legacy = false,
                           const std::string& comment = "norvane 0.3.0 file.bin",
                           const std::string& altered_comment = "") {
    // The signed file and its .minisig are removed at once, so files_in_dir later counts only the
    // program.
    const fs::path f = dir_ / "to-sign.bin";
    write_file(f, content);
    std::string sig = sign_file(key, f, legacy, comment);
    fs::remove(f);
    fs::remove(f.string() + ".minisig");
    // Replacing the trusted comment line after signing gives text whose comment no longer matches
    // what was signed.
    if (!altered_comment.empty()) {
      const std::string signed_line = "trusted comment: " + comment + "\n";
      const auto pos = sig.find(signed_line);
      if (pos == std::string::npos) throw std::runtime_error("no trusted comment in the signature");
      sig.replace(pos, signed_line.size(), "trusted comment: " + altered_comment + "\n");
    }
    return base64(sig);
  }

  // The config gives the manifest endpoint, the current version, the platform key, the trusted
  // public key and the program path to replace.
  Updater make_updater() {
    return Updater({server_.base() + "/releases/latest.json", "0.2.2", "linux-x86_64", signer_.public_base64,
                    program_},
                   http_);
  }

  size_t files_in_dir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
  }

  static inline fs::path keys_dir_;
  static inline KeyPair signer_, other_;
  ReleaseServer server_;
  // The User-Agent the server records on manifest requests comes from here.
  HttpClient http_{"Norvane/0.2.2 (linux-x86_64)"};
  fs::path dir_, program_;
};

struct CheckCase {
  const char* name;
  int status;
  const char* version;  // manifest version; "" for a body that is not JSON
  const char* platform;
  enum { None, Offer, Error } outcome;
};

class UpdaterCheck : public UpdaterTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(UpdaterCheck, OffersOnlyANewerRelease) {
  const auto& c = GetParam();
  server_.manifest_status = c.status;
  // An empty version makes the server send a body that is not JSON.
  server_.manifest_body = *c.version ? manifest(c.version, "c2ln", c.platform) : "<html>oops</html>";
  Updater updater = make_updater();
  if (c.outcome == CheckCase::Error) {
    EXPECT_THROW(updater.check({}), std::runtime_error);
    return;
  }
  // Headers passed to check reach the server alongside the client's own User-Agent.
  auto offer = updater.check({{"X-Norvane-Test", "yes"}});
  EXPECT_EQ(server_.seen_custom, "yes");
  EXPECT_EQ(server_.seen_user_agent, "Norvane/0.2.2 (linux-x86_64)");
  if (c.outcome == CheckCase::None) {
    EXPECT_FALSE(offer);
  } else {
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, c.version);
    EXPECT_EQ(offer->current_version, "0.2.2");
    EXPECT_EQ(offer->body, "Notes");
    EXPECT_EQ(offer->date, "2025-03-01T08:00:00Z");
    EXPECT_EQ(offer->raw_json.at("version"), c.version);
    // rid names this offer in later download_and_install or close calls, and it is non-zero.
    EXPECT_GT(offer->rid, 0u);
  }
}

// A 204 gives no offer although a newer version was set. A newer release without this platform's
// entry is an error rather than no offer, as are 404, 500 and a non-JSON body.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterCheck,
    ::testing::Values(CheckCase{"no_release", 204, "0.9.0", "linux-x86_64", CheckCase::None},
                      CheckCase{"same_version", 200, "0.2.2", "linux-x86_64", CheckCase::None},
                      CheckCase{"older_version", 200, "0.2.1", "linux-x86_64", CheckCase::None},
                      CheckCase{"newer_version", 200, "0.3.0", "linux-x86_64", CheckCase::Offer},
                      CheckCase{"other_platform_only", 200, "0.3.0", "windows-x86_64", CheckCase::Error},
                      CheckCase{"server_error", 500, "0.3.0", "linux-x86_64", CheckCase::Error},
                      CheckCase{"not_found", 404, "0.3.0", "linux-x86_64", CheckCase::Error},
                      CheckCase{"not_json", 200, "", "linux-x86_64", CheckCase::Error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, UnreachableServiceIsAnError) {
  // The connection to this address is expected to fail, and that failure must come out of check as
  // std::runtime_error.
  Updater updater({"http://127.0.0.1:1/releases/latest.json", "0.2.2", "linux-x86_64", signer_.public_base64, program_},
                  http_);
  EXPECT_THROW(updater.check({}), std::runtime_error);
}

struct InstallCase {
  const char* name;
  bool wrong_key;
  bool tampered;
  bool legacy_signature;
  bool chunked;  // no Content-Length
  int file_status;
  bool installed;
  // The trusted comment must carry norvane and exactly the offered version; a file name after it
  // is optional.
  const char* comment = "norvane 0.3.0 file.bin";  // trusted comment signed (the manifest offers 0.3.0)
  const char* altered_comment = "";                // text put in its place after signing
};

class UpdaterInstall : public UpdaterTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(UpdaterInstall, ReplacesTheProgramOnlyWithAVerifiedFile) {
  const auto& c = GetParam();
  const std::string new_build = "version 0.3.0 " + std::string(50000, 'n');
  server_.manifest_body = manifest(
      "0.3.0", signature_of(new_build, c.wrong_key ? other_ : signer_, c.legacy_signature, c.comment, c.altered_comment));
  server_.file_body = new_build;
  // XOR with 0x20 changes one bit of byte 100, well inside the build, so only signature
  // verification can notice it.
  if (c.tampered) server_.file_body[100] ^= 0x20;
  server_.chunked = c.chunked;
  server_.file_status = c.file_status;

  Updater updater = make_updater();
  auto offer = updater.check({});
  ASSERT_TRUE(offer);
  std::vector<DownloadEvent> events;
  auto run = [&] { updater.download_and_install(offer->rid, [&](const DownloadEvent& e) { events.push_back(e); }); };
  if (c.installed) {
    EXPECT_NO_THROW(run());
    EXPECT_EQ(read_file(program_), new_build);
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  } else {
    // Any failure, in the download, the signature or the trusted comment, must leave the old
    // program in place.
    EXPECT_ANY_THROW(run());
    EXPECT_EQ(read_file(program_), "version 0.2.2") << "nothing is replaced";
  }
  // Checked on success and failure alike: in every case the temporary download is either renamed
  // over the program or removed.
  EXPECT_EQ(files_in_dir(), 1u) << "no temporary file is left behind";

  // The tampered, wrong-key and bad-comment cases with status 200 must still end in Finished, so
  // the download events complete before verification refuses the file. With 404 not even Started
  // is sent.
  if (c.file_status == 200) {
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    // Started reports the Content-Length when the server sent one, and nothing for a chunked
    // reply.
    if (c.chunked) {
      EXPECT_FALSE(events.front().content_length);
    } else {
      EXPECT_EQ(events.front().content_length, new_build.size());
    }
    uint64_t downloaded = 0;
    // Every event between the first and last must be Progress, and their chunk lengths must add up
    // to the full size. For this build that is 14 bytes of prefix plus 50000, so 50014.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
      downloaded += events[i].chunk_length;
    }
    EXPECT_EQ(downloaded, new_build.size());
  } else {
    EXPECT_TRUE(events.empty());
  }
}

// Older, newer and prerelease versions in the comment are refused, legacy signatures included. So
// are a comment without a version, one with another program's prefix and a comment altered after
// signing.
INSTANTIATE_TEST_SUITE_P(Table, UpdaterInstall,
                         ::testing::Values(InstallCase{"good", false, false, false, false, 200, true},
                                           InstallCase{"good_legacy_signature", false, false, true, false, 200, true},
                                           InstallCase{"good_without_size", false, false, false, true, 200, true},
                                           InstallCase{"tampered", false, true, false, false, 200, false},
                                           InstallCase{"wrong_key", true, false, false, false, 200, false},
                                           InstallCase{"file_missing", false, false, false, false, 404, false},
                                           InstallCase{"good_comment_without_file_name", false, false, false, false,
                                                       200, true, "norvane 0.3.0"},
                                           InstallCase{"older_build_relabelled", false, false, false, false, 200,
                                                       false, "norvane 0.2.1 file.bin"},
                                           InstallCase{"older_build_relabelled_legacy", false, false, true, false,
                                                       200, false, "norvane 0.2.1 file.bin"},
                                           InstallCase{"newer_version_than_offered", false, false, false, false,
                                                       200, false, "norvane 0.3.1 file.bin"},
                                           InstallCase{"prerelease_of_offered_version", false, false, false, false, 200, false,
                                                       "norvane 0.3.0-rc.1 file.bin"},
                                           InstallCase{"comment_without_version", false, false, false, false, 200,
                                                       false, "norvane test"},
                                           InstallCase{"comment_of_another_program", false, false, false, false,
                                                       200, false, "other 0.3.0 file.bin"},
                                           InstallCase{"comment_altered_to_offered_version", false, false, false,
                                                       false, 200, false, "norvane 0.2.1 file.bin",
                                                       "norvane 0.3.0 file.bin"},
                                           InstallCase{"comment_altered_legacy", false, false, true, false, 200,
                                                       false, "norvane 0.2.1 file.bin", "norvane 0.3.0 file.bin"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, UnknownOrClosedUpdateIsRefused) {
  server_.manifest_body = manifest("0.3.0", signature_of("x", signer_));
  Updater updater = make_updater();
  auto offer = updater.check({});
  ASSERT_TRUE(offer);
  // close forgets the offer, so its rid is then refused like the unknown 999.
  updater.close(offer->rid);
  EXPECT_THROW(updater.download_and_install(offer->rid, [](const DownloadEvent&) {}), std::runtime_error);
  EXPECT_THROW(updater.download_and_install(999, [](const DownloadEvent&) {}), std::runtime_error);
  EXPECT_EQ(read_file(program_), "version 0.2.2");
}

TEST_F(UpdaterTest, RootedUrlIsResolvedAgainstTheService) {
  const std::string new_build = "rooted build";
  json m = json::parse(manifest("0.3.0", signature_of(new_build, signer_)));
  // A url starting with / is resolved against the server the manifest came from.
  m["platforms"]["linux-x86_64"]["url"] = "/releases/file.bin";
  server_.manifest_body = m.dump();
  server_.file_body = new_build;
  Updater updater = make_updater();
  auto offer = updater.check({});
  ASSERT_TRUE(offer);
  updater.download_and_install(offer->rid, [](const DownloadEvent&) {});
  EXPECT_EQ(read_file(program_), new_build);
}

struct CommentCase {
  const char* name;
  const char* comment;
  const char* version;  // nullptr: no version read
};

class SignedReleaseVersion : public ::testing::TestWithParam<CommentCase> {};

TEST_P(SignedReleaseVersion, ReadFromTheTrustedComment) {
  const auto& c = GetParam();
  const auto version = signed_release_version(c.comment);
  if (c.version) {
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, c.version);
  } else {
    // The message dereferences version only when the assertion fails, which is exactly when a
    // version was read.
    EXPECT_FALSE(version) << *version;
  }
}

// The text must start with exactly norvane and one space, and the next space-separated word is the
// version. An empty word or minisign's default comment gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, SignedReleaseVersion,
    ::testing::Values(CommentCase{"with_file_name", "norvane 0.3.0 norvane-desktop-0.3.0-linux-x86_64", "0.3.0"},
                      CommentCase{"without_file_name", "norvane 1.2.3", "1.2.3"},
                      CommentCase{"prerelease", "norvane 1.0.0-rc.1 file.bin", "1.0.0-rc.1"},
                      CommentCase{"empty_version", "norvane  file.bin", nullptr},
                      CommentCase{"prefix_alone", "norvane ", nullptr},
                      CommentCase{"no_prefix", "0.3.0 file.bin", nullptr},
                      CommentCase{"other_prefix", "norvanex 0.3.0 file.bin", nullptr},
                      CommentCase{"minisign_default", "timestamp:1700000000\tfile:file.bin\thashed", nullptr},
                      CommentCase{"empty", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadEvents, JsonShapeSeenByThePage) {
  // contentLength appears only when known, Progress carries chunkLength, and Finished has no data
  // member at all.
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::Started, 10, 0}),
            json::parse(R"({"event":"Started","data":{"contentLength":10}})"));
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::Started, std::nullopt, 0}),
            json::parse(R"({"event":"Started","data":{}})"));
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, 4}),
            json::parse(R"({"event":"Progress","data":{"chunkLength":4}})"));
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0}), json::parse(R"({"event":"Finished"})"));
}

}  // namespace
