/*
 * Exercises the minisign parsers and verifiers against keys and signatures made by the real
 * minisign tool. A suite-wide fixture makes a signing key, an unrelated second key, a payload file
 * and two signatures over the same bytes: one over the hash and one legacy signature over the
 * whole file. Each table case changes one thing (a file byte, the trusted comment, the key or the
 * text form). In-memory and on-disk verification must then agree, either both accepting or both
 * throwing SignatureError. Parsing tests cover the accepted public key forms and refuse malformed
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "minisign.hpp"
#include "test_keys.hpp"

using namespace norvane::shell;
using namespace norvane::shell::testing;
namespace fs = std::filesystem;

namespace {

class Minisign : public ::testing::Test {
 protected:
  // Runs once per suite because each key pair and signature costs a run of the external tool; the
  // members are static so every test of the suite sees them.
  static void SetUpTestSuite() {
    dir_ = make_temp_dir("nv-minisign");
    signer_ = make_key_pair(dir_, "signer");
    other_ = make_key_pair(dir_, "other");
    file_ = dir_ / "release.bin";
    write_file(file_, "norvane release payload\n" + std::string(100000, 'x'));
    prehashed_sig_ = sign_file(signer_, file_, false);
    // The legacy signature is made over a copy with identical content, so both signatures cover
    // exactly the bytes every case reads from file_.
    const fs::path legacy_file = dir_ / "legacy.bin";
    write_file(legacy_file, read_file(file_));
    legacy_sig_ = sign_file(signer_, legacy_file, true);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static inline fs::path dir_;
  static inline KeyPair signer_, other_;
  static inline fs::path file_;
  static inline std::string prehashed_sig_, legacy_sig_;
};

TEST_F(Minisign, KeyFormsAreAccepted) {
  const std::string file_text = read_file(signer_.public_file);
  // The 56 characters after the first newline are the key line alone, without the comment line
  // above it, so all three accepted forms are compared.
  const std::string bare = file_text.substr(file_text.find('\n') + 1, 56);
  const auto a = parse_minisign_public_key(signer_.public_base64);
  const auto b = parse_minisign_public_key(file_text);
  const auto c = parse_minisign_public_key(bare);
  EXPECT_EQ(signer_.public_base64.size(), 152u);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.key, c.key);
  EXPECT_EQ(a.key_id, c.key_id);
}

struct VerifyCase {
  const char* name;
  bool legacy;         // "Ed" signature over the whole file
  bool wrong_key;      // verified against another key
  bool tamper_file;    // one byte of the file changed
  bool tamper_comment; // trusted comment changed
  bool base64_form;    // signature given as base64 text of the .minisig file
  bool valid;
};

class MinisignVerify : public Minisign, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(MinisignVerify, GoodTamperedOrWrongKey) {
  const auto& c = GetParam();
  std::string data = read_file(file_);
  // Flipping the low bit of the middle byte changes the data by one bit while keeping its length.
  if (c.tamper_file) data[data.size() / 2] ^= 0x01;
  std::string sig_text = c.legacy ? legacy_sig_ : prehashed_sig_;
  if (c.tamper_comment) {
    const auto pos = sig_text.find("norvane test");
    ASSERT_NE(pos, std::string::npos);
    // The replacement has the same 12 characters as the default trusted comment, so only the
    // signed comment text differs and the rest of the signature text keeps its layout.
    sig_text.replace(pos, 12, "norvane TEST");
  }
  if (c.base64_form) sig_text = base64(sig_text);
  const auto key = parse_minisign_public_key((c.wrong_key ? other_ : signer_).public_base64);
  const auto sig = parse_minisign_signature(sig_text);
  // Legacy signatures must parse as not prehashed and the default ones as prehashed.
  EXPECT_EQ(sig.prehashed, !c.legacy);

  // Each case writes its own file named after the case, so the file-path verifier reads exactly
  // the possibly altered bytes that the in-memory verifier gets.
  const fs::path on_disk = dir_ / (std::string(c.name) + ".bin");
  write_file(on_disk, data);
  if (c.valid) {
    EXPECT_NO_THROW(verify_minisign(key, sig, data));
    EXPECT_NO_THROW(verify_minisign_file(key, sig, on_disk));
  } else {
    EXPECT_THROW(verify_minisign(key, sig, data), SignatureError);
    EXPECT_THROW(verify_minisign_file(key, sig, on_disk), SignatureError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MinisignVerify,
    ::testing::Values(VerifyCase{"good_prehashed", false, false, false, false, false, true},
                      VerifyCase{"good_prehashed_base64", false, false, false, false, true, true},
                      VerifyCase{"good_legacy", true, false, false, false, false, true},
                      VerifyCase{"tampered_prehashed", false, false, true, false, false, false},
                      VerifyCase{"tampered_legacy", true, false, true, false, false, false},
                      VerifyCase{"wrong_key", false, true, false, false, false, false},
                      VerifyCase{"wrong_key_legacy", true, true, false, false, false, false},
                      VerifyCase{"tampered_comment", false, false, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Minisign, MalformedInputIsRefused) {
  // Each input, from empty text to text shaped like a key file with only a short payload line,
  // must be refused by both parsers.
  for (const char* bad : {"", "not base64 !!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "untrusted comment: x\nAAAA\n"}) {
    EXPECT_THROW(parse_minisign_public_key(bad), SignatureError) << bad;
    EXPECT_THROW(parse_minisign_signature(bad), SignatureError) << bad;
  }
  // A public key given where a signature is expected.
  EXPECT_THROW(parse_minisign_signature(read_file(signer_.public_file)), SignatureError);
}

}  // namespace
