/*
 * Tests the rules that decide whether the running program may replace its own file. Each test
 * builds a temporary tree with the program under bin and a folder passed as the dpkg info
 * directory, seeded with an unrelated coreutils.list. installed_by_package_manager is true only
 * when a .list file there names the program's path. can_self_update is false in that case, and
 * also when the program is missing or is a directory. Further tests check that
 * replace_file_atomically keeps the mode, and two tests run against this machine's package
 * database and executable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "self_install.hpp"
#include "test_keys.hpp"

using namespace norvane::shell;
using namespace norvane::shell::testing;
namespace fs = std::filesystem;

namespace {

class SelfInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("nv-self-install");
    program_ = dir_ / "bin" / "norvane-desktop";
    fs::create_directories(program_.parent_path());
    write_file(program_, "old program");
    fs::permissions(program_, fs::perms(0755));
    dpkg_ = dir_ / "dpkg-info";
    fs::create_directories(dpkg_);
    // The seeded list names only unrelated paths, so no match in the cases below can come from it.
    write_file(dpkg_ / "coreutils.list", "/.\n/usr\n/usr/bin\n/usr/bin/ls\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_, program_, dpkg_;
};

struct OwnerCase {
  const char* name;
  const char* list_file;   // name of the package's list file ("" for none)
  bool list_names_program; // whether it lists the program's path
  const char* extension;
  bool can_update;
};

class SelfInstallOwners : public SelfInstall, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SelfInstallOwners, SystemPackagesCannotReplaceThemselves) {
  const auto& c = GetParam();
  if (*c.list_file) {
    std::string listing = "/.\n/opt\n";
    if (c.list_names_program) listing += program_.string() + "\n";
    // This line ends with the program's file name but lies in another folder, so matching must
    // compare whole paths, not names.
    listing += "/usr/share/doc/x/norvane-desktop.txt\n";
    write_file(dpkg_ / (std::string(c.list_file) + c.extension), listing);
  }
  EXPECT_EQ(can_self_update(program_, dpkg_), c.can_update);
  // Ownership needs both the listed path and the .list extension; the .md5sums case shows other
  // dpkg files are ignored.
  EXPECT_EQ(installed_by_package_manager(program_, dpkg_), c.list_names_program && std::string(c.extension) == ".list");
}

INSTANTIATE_TEST_SUITE_P(Table, SelfInstallOwners,
                         ::testing::Values(OwnerCase{"self_contained", "", false, ".list", true},
                                           OwnerCase{"deb_installed", "norvane-desktop", true, ".list", false},
                                           OwnerCase{"other_package_same_name_elsewhere", "other", false, ".list", true},
                                           OwnerCase{"not_a_file_list", "norvane-desktop", true, ".md5sums", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfInstall, PathThroughASymlinkedFolderIsRecognised) {
  const fs::path link = dir_ / "linked-bin";
  // The list names the program through a linked folder, so the comparison must see through the
  // link to the same file.
  fs::create_directory_symlink(program_.parent_path(), link);
  write_file(dpkg_ / "norvane-desktop.list", (link / "norvane-desktop").string() + "\n");
  EXPECT_TRUE(installed_by_package_manager(program_, dpkg_));
}

TEST_F(SelfInstall, MissingProgramCannotUpdate) {
  EXPECT_FALSE(can_self_update(dir_ / "nothing-here", dpkg_));
  EXPECT_FALSE(can_self_update(dir_, dpkg_));
}

TEST_F(SelfInstall, ReplaceKeepsModeAndSwapsContent) {
  fs::permissions(program_, fs::perms(0750));
  // The temporary file sits in the program's own folder, so the final swap stays on one
  // filesystem.
  const fs::path temp = make_temp_beside(program_);
  EXPECT_EQ(temp.parent_path(), program_.parent_path());
  write_file(temp, "new program");
  replace_file_atomically(temp, program_);
  EXPECT_EQ(read_file(program_), "new program");
  EXPECT_FALSE(fs::exists(temp));
  struct stat st {};
  ASSERT_EQ(::stat(program_.c_str(), &st), 0);
  // The 0750 mode set above must survive the swap instead of taking the temporary file's own mode.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(SelfInstall, ReplaceFailsCleanlyWhenTheTargetFolderIsGone) {
  const fs::path temp = make_temp_beside(program_);
  write_file(temp, "new program");
  // A missing target folder throws std::system_error and leaves the existing program untouched.
  EXPECT_THROW(replace_file_atomically(temp, dir_ / "no-such-dir" / "norvane-desktop"), std::system_error);
  EXPECT_EQ(read_file(program_), "old program");
}

// Against this machine's real package database: minisign comes from a Debian package.
TEST(SelfInstallSystem, ProgramFromADebianPackageCannotReplaceItself) {
  // NV_MINISIGN is the minisign path given at build time; this test expects that file to be listed
  // in the system's dpkg database.
  const fs::path minisign = NV_MINISIGN;
  ASSERT_TRUE(fs::exists(minisign));
  EXPECT_TRUE(installed_by_package_manager(minisign));
  EXPECT_FALSE(can_self_update(minisign));
  EXPECT_FALSE(installed_by_package_manager(current_executable())) << "a build tree is not a package";
}

TEST(SelfInstallProcess, CurrentExecutableIsThisTest) {
  const fs::path exe = current_executable();
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(exe.filename(), "norvane-shell-tests");
}

}  // namespace
