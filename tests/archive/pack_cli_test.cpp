// End-to-end tests of the packer: the real zk_pack binary builds, lists and extracts, and fails cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pack_archive.h"
#include "unprivileged.h"

// Runs the packer as a separate process and judges it by exit code, output and the files it leaves
// behind. The fixture gives each test its own temporary folder with an input tree and a key file;
// Build and Pack start the program on them, and the tests then read the results back from disk.
// Some tests also open the archive with pack::Reader, which shows that program and library agree
// on format and key. Expected results come from files_, so a change there changes the expected
// listing and the members used by index.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The key as the game holds it (UTF-16) and as the key file spells it (UTF-8).
const char16_t kGameKey[] = u"ザクリモ鍵-テスト";
const char kKeyText[] = "ザクリモ鍵-テスト";

// The code stays -1 when the program could not be started or did not exit by itself, so neither
// case can pass for the exit code 1 of a reported error.
struct PackRun {
  int code = -1;
  std::string out, err;
};

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string,
// so a test that compares two files should first make sure that one of them has contents.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadBytes(const fs::path& p) {
  const std::string s = ReadText(p);
  return Bytes(s.begin(), s.end());
}

// Creates missing parent folders. The stream is a temporary that closes at the end of its
// statement, so the bytes are written out before the packer is started.
void WriteBytes(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void WriteText(const fs::path& p, const std::string& s) { WriteBytes(p, Bytes(s.begin(), s.end())); }

// Seeded, so every run of the tests packs the same contents.
Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Holds the folder, the key file and the expected members of one test. Everything a test writes
// belongs below root_, because that folder is what TearDown removes.
class PackCli : public ::testing::Test {
 protected:
  // Can be called again within a test: it wipes the folder first and rebuilds the same tree at the
  // same path, so paths worked out earlier stay valid.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("zk_pack_test_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    in_ = root_ / "in";
    keyFile_ = root_ / "key.txt";
    WriteText(keyFile_, std::string(kKeyText) + "\n");
    // Tests use entries 0 and 2 by index, so their places matter. The capital in Title.png makes a
    // sort by plain bytes differ from one that ignores case, the empty file checks a member
    // without data, and the nested folders check that the whole path becomes the name.
    files_ = {{"graphics\\parts.png", RandomBytes(3000, 1)},
              {"graphics\\Title.png", RandomBytes(5000, 2)},
              {"bgm\\title.mp3", RandomBytes(200000, 3)},
              {"se\\empty.mp3", {}},
              {"se\\deep\\er\\click.mp3", RandomBytes(77, 4)}};
    for (const auto& f : files_) WriteBytes(in_ / MemberPath(f.name), f.bytes);
  }
  void TearDown() override {
    // Errors go into ec and are ignored, since most tests have no locked.png and cleaning up
    // should not fail a test.
    std::error_code ec;
    fs::permissions(root_ / "in" / "locked.png", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Member names use backslashes, which are ordinary file name characters on this platform, so
  // they have to become slashes before the name can serve as a path. The parameter is a copy, so
  // the caller's name stays as it was.
  static fs::path MemberPath(std::string name) {
    for (char& c : name)
      if (c == '\\') c = '/';
    return name;
  }

  // Runs zk_pack with stdout and stderr caught in files; `unprivileged`: as the unprivileged user
  // (through a copy where the build tree is closed to that user).
  PackRun Pack(const std::vector<std::string>& args, bool unprivileged = false) {
    const std::string outPath = (root_ / "stdout.txt").string(), errPath = (root_ / "stderr.txt").string();
    std::vector<std::string> all = {ZK_PACK_PATH};
    if (unprivileged) {
      all = zktest::UnprivilegedPrefix();
      all.push_back(zktest::RunnablePath(ZK_PACK_PATH, root_));
    }
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, so that vector must not change until the
    // program has been started.
    for (auto& a : all) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 of the child go to files and not to pipes, so long output cannot block
    // it while nobody reads. Truncating removes what an earlier run in the same test left there.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    PackRun run;
    // argv[0] is taken as a path and not searched for in PATH, so the first string must lead to
    // the program, also when the unprivileged prefix comes first.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error directly; there is no child to wait for, and the run keeps its
    // code of -1.
    if (spawned != 0) return run;
    int status = 0;
    // The output files are complete only once the child has ended, so they are read after this.
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1, so a crash does not count as a
    // clean failure.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
  }

  PackRun Build(const fs::path& out, const fs::path& keyFile, const fs::path& dir) {
    return Pack({"build", "--key-file", keyFile.string(), "--out", out.string(), dir.string()});
  }
  PackRun Build(const fs::path& out) { return Build(out, keyFile_, in_); }

  // The listing zk_pack should print for the fixture's files: "name<TAB>size", sorted by name.
  std::string ExpectedListing() const {
    std::vector<std::string> lines;
    for (const auto& f : files_) lines.push_back(f.name + "\t" + std::to_string(f.bytes.size()) + "\n");
    // Compares in the archive's own order, which ignores case, so graphics\parts.png comes before
    // graphics\Title.png. The lines already carry a tab and the size; the tab sorts before
    // printable characters, so a name that begins another one still comes first.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      return pack::NormalisedName(a) < pack::NormalisedName(b);
    });
    std::string all;
    for (const auto& l : lines) all += l;
    return all;
  }

  // A folder is walked in no fixed order, hence the sort. Only the top level is listed, without
  // the contents of subfolders.
  std::vector<std::string> DirectoryListing(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_, in_, keyFile_;
  std::vector<pack::Member> files_;
};

TEST_F(PackCli, BuildListAndExtractRoundTrip) {
  const fs::path archive = root_ / "data.bin";
  const PackRun built = Build(archive);
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(built.err, "");

  const PackRun listed = Pack({"list", "--key-file", keyFile_.string(), archive.string()});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, ExpectedListing());

  for (const auto& f : files_) {
    const fs::path out = root_ / "extracted.bin";
    const PackRun ex =
        Pack({"extract", "--key-file", keyFile_.string(), archive.string(), f.name, out.string()});
    ASSERT_EQ(ex.code, 0) << f.name << ": " << ex.err;
    EXPECT_EQ(ReadBytes(out), f.bytes) << f.name;
  }
  // Asks for files_[0] with other case and separators, so the command line has to match names as
  // freely as the reader does.
  const fs::path out = root_ / "any-case.png";
  ASSERT_EQ(
      Pack({"extract", "--key-file", keyFile_.string(), archive.string(), "GRAPHICS/PARTS.PNG", out.string()})
          .code,
      0);
  EXPECT_EQ(ReadBytes(out), files_[0].bytes);
}

TEST_F(PackCli, ArchiveOpensWithTheGamesUtf16Key) {
  const fs::path archive = root_ / "data.bin";
  ASSERT_EQ(Build(archive).code, 0);
  pack::Reader reader;
  // The packer got the key as UTF-8 from the key file, the reader gets it as UTF-16. Both must
  // arrive at the same bytes, or the archive would not open here.
  ASSERT_TRUE(reader.Open(ReadBytes(archive), pack::KeyBytesFromUtf16(kGameKey)));
  for (const auto& f : files_) {
    Bytes got;
    EXPECT_TRUE(reader.Read(f.name, &got)) << f.name;
    EXPECT_EQ(got, f.bytes) << f.name;
  }
  EXPECT_EQ(reader.Names().size(), files_.size());
}

TEST_F(PackCli, BuildIsDeterministic) {
  ASSERT_EQ(Build(root_ / "a.bin").code, 0);
  // The same files written in the opposite order (so the directory lists them differently).
  const fs::path again = root_ / "again";
  for (auto it = files_.rbegin(); it != files_.rend(); ++it)
    WriteBytes(again / MemberPath(it->name), it->bytes);
  ASSERT_EQ(Build(root_ / "b.bin", keyFile_, again).code, 0);
  ASSERT_EQ(Build(root_ / "c.bin").code, 0);
  const Bytes a = ReadBytes(root_ / "a.bin");
  // Without this, three unreadable or empty files would count as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, ReadBytes(root_ / "b.bin"));
  EXPECT_EQ(a, ReadBytes(root_ / "c.bin"));
}

TEST_F(PackCli, KeyFileLineEndingsAndMarkDoNotChangeTheKey) {
  ASSERT_EQ(Build(root_ / "reference.bin").code, 0);
  const Bytes reference = ReadBytes(root_ / "reference.bin");
  const std::string key = kKeyText;
  // The bare key, a Windows line end, a UTF-8 byte order mark and a second line that must be
  // ignored. Each has to give the same archive, byte for byte, as the fixture's key with its plain
  // newline.
  for (const std::string& text : {key, key + "\r\n", "\xEF\xBB\xBF" + key + "\n", key + "\nsecond line\n"}) {
    WriteText(keyFile_, text);
    ASSERT_EQ(Build(root_ / "other.bin").code, 0) << text;
    EXPECT_EQ(ReadBytes(root_ / "other.bin"), reference) << text;
  }
}

TEST_F(PackCli, BuildsKeyFileFromTheBuildWorks) {
  // The build writes the configured key without a line break; the packer must take it as it is.
  const fs::path archive = root_ / "data.bin";
  const PackRun built = Build(archive, ZK_BUILD_KEY_FILE, in_);
  ASSERT_EQ(built.code, 0) << built.err;
  const std::string text = ReadText(ZK_BUILD_KEY_FILE);
  ASSERT_EQ(text.size(), 15u);
  // Widens byte by byte, which is right for ASCII only; a key with other characters would need a
  // real conversion from UTF-8.
  const std::u16string key(text.begin(), text.end());  // ASCII
  pack::Reader reader;
  EXPECT_TRUE(reader.Open(ReadBytes(archive), pack::KeyBytesFromUtf16(key.c_str())));
}

TEST_F(PackCli, OldArchiveInsideTheInputIsNotPacked) {
  const fs::path archive = in_ / "data.bin";
  ASSERT_EQ(Build(archive).code, 0);
  // The second build finds the first one's data.bin in its input folder; the listing must still
  // show just the fixture's files.
  ASSERT_EQ(Build(archive).code, 0);
  const PackRun listed = Pack({"list", "--key-file", keyFile_.string(), archive.string()});
  EXPECT_EQ(listed.out, ExpectedListing());
}

// Each case changes a fresh fixture or the arguments in one way. The packer must exit with 1, name
// the culprit on stderr and leave the output folder empty, without a half-written or temporary
// file. The setups run after SetUp, which would undo their changes otherwise.
TEST_F(PackCli, BuildErrorsExitOneAndLeaveNoArchive) {
  const fs::path outDir = root_ / "out";
  const std::string key = keyFile_.string(), out = (outDir / "data.bin").string(), in = in_.string();
  // Shared by the cases whose fault lies in the files and not in the arguments. The paths stay
  // right because SetUp rebuilds the same folder.
  const std::vector<std::string> good = {"build", "--key-file", key, "--out", out, in};
  auto nothing = [] {};
  struct Case {
    const char* what;
    const char* mentions;  // the message names the culprit
    std::function<void()> setup;
    std::vector<std::string> args;
  } cases[] = {
      {"no arguments", "usage", nothing, {}},
      {"unknown command", "pack", nothing, {"pack", "--key-file", key, in}},
      {"unknown option", "--key", nothing, {"build", "--key", key, "--out", out, in}},
      {"no --out", "--out", nothing, {"build", "--key-file", key, in}},
      {"no --key-file", "--key-file", nothing, {"build", "--out", out, in}},
      {"--out without a value", "--out", nothing, {"build", "--key-file", key, in, "--out"}},
      {"two directories", "directory", nothing, {"build", "--key-file", key, "--out", out, in, in}},
      {"missing directory",
       "nowhere",
       nothing,
       {"build", "--key-file", key, "--out", out, (root_ / "nowhere").string()}},
      {"directory is a file", "key.txt", nothing, {"build", "--key-file", key, "--out", out, key}},
      {"missing key file",
       "nokey",
       nothing,
       {"build", "--key-file", (root_ / "nokey").string(), "--out", out, in}},
      {"empty key file", "key", [&] { WriteText(keyFile_, ""); }, good},
      {"empty first line", "key", [&] { WriteText(keyFile_, "\nkey\n"); }, good},
      {"key not UTF-8", "UTF-8", [&] { WriteText(keyFile_, "\xFF\xFEkey\n"); }, good},
      {"key not in code page 932", "932", [&] { WriteText(keyFile_, "caf\xC3\xA9\n"); }, good},
      {"broken link in the input", "gone.png",
       [&] { fs::create_symlink(root_ / "nothing.png", in_ / "graphics" / "gone.png"); }, good},
      {"names differing only in case", "PARTS.png", [&] { WriteText(in_ / "graphics" / "PARTS.png", "x"); },
       good},
      {"file name with a backslash", "a\\b.png", [&] { WriteText(in_ / "a\\b.png", "x"); }, good},
      {"output directory missing",
       "data.bin",
       nothing,
       {"build", "--key-file", key, "--out", (root_ / "no" / "dir" / "data.bin").string(), in}},
  };
  for (const auto& c : cases) {
    SetUp();  // a fresh input tree and key file for each case
    fs::create_directories(outDir);
    c.setup();
    const PackRun run = Pack(c.args);
    EXPECT_EQ(run.code, 1) << c.what;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.what << ": " << run.err;
    EXPECT_TRUE(DirectoryListing(outDir).empty()) << c.what;
  }
}

TEST_F(PackCli, FailedBuildKeepsTheOldArchiveAndLeavesNoTemporaryFile) {
  const fs::path archive = root_ / "out" / "data.bin";
  fs::create_directories(archive.parent_path());
  ASSERT_EQ(Build(archive).code, 0);
  const Bytes before = ReadBytes(archive);
  // A link to nothing makes the second build fail while the archive of the first is in place; that
  // archive must keep its bytes.
  fs::create_symlink(root_ / "nothing.png", in_ / "gone.png");
  EXPECT_EQ(Build(archive).code, 1);
  EXPECT_EQ(ReadBytes(archive), before);
  EXPECT_EQ(DirectoryListing(archive.parent_path()), std::vector<std::string>{"data.bin"});
}

TEST_F(PackCli, WriteFailureLeavesNoTemporaryFile) {
  // The target is a directory: writing the temporary file works, putting it in place cannot.
  const fs::path target = root_ / "out" / "data.bin";
  // A directory with something in it cannot be replaced by a file. The inner folder does not show
  // in the listing below, which looks at one level only.
  fs::create_directories(target / "inside");
  const PackRun run = Build(target);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err, "");
  EXPECT_EQ(DirectoryListing(root_ / "out"), std::vector<std::string>{"data.bin"});
}

TEST_F(PackCli, UnreadableFileFailsTheBuild) {
  // Root reads every file, so the packer runs as the unprivileged user: it may read the rest of
  // the input and write the output folder, but not the locked file.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_))
    fs::permissions(entry.path(), fs::perms::others_read | (entry.is_directory() ? fs::perms::others_exec : fs::perms::none),
                    fs::perm_options::add);
  // The recursive walk visits what lies below root_ but not root_ itself, and without this the
  // other user could not get into the folder at all.
  fs::permissions(root_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // Created after the permissions were widened, so the loop cannot open it up to others.
  WriteText(in_ / "locked.png", "x");
  fs::permissions(in_ / "locked.png", fs::perms::none);
  const fs::path outDir = root_ / "out";
  fs::create_directories(outDir);
  // The packer must be able to write here, or the build could fail for the output folder and prove
  // nothing about the locked file.
  ASSERT_TRUE(zktest::GiveToUnprivilegedUser(outDir));
  const PackRun run =
      Pack({"build", "--key-file", keyFile_.string(), "--out", (outDir / "data.bin").string(), in_.string()}, true);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("locked.png"), std::string::npos) << run.err;
  EXPECT_TRUE(DirectoryListing(outDir).empty());
}

TEST_F(PackCli, ListAndExtractErrorsExitOne) {
  const fs::path archive = root_ / "data.bin";
  ASSERT_EQ(Build(archive).code, 0);
  const Bytes image = ReadBytes(archive);
  const fs::path wrongKey = root_ / "wrong.txt", truncated = root_ / "truncated.bin",
                 out = root_ / "x" / "out.bin";
  WriteText(wrongKey, "ザクリモ鍵-テスト2\n");
  // One missing byte must fail the whole archive, even for a listing, and not merely the member
  // that ends there.
  WriteBytes(truncated, Bytes(image.begin(), image.end() - 1));
  // The folder exists, so an extract that wrote something before failing would leave a file for
  // the check at the end of the loop to find.
  fs::create_directories(out.parent_path());
  const std::string key = keyFile_.string();
  const std::vector<std::vector<std::string>> cases = {
      {"list", "--key-file", wrongKey.string(), archive.string()},
      {"list", "--key-file", key, truncated.string()},
      {"list", "--key-file", key, keyFile_.string()},  // not an archive
      {"list", "--key-file", key, (root_ / "missing.bin").string()},
      {"list", "--key-file", key},
      {"list", "--key-file", key, "--out", out.string(), archive.string()},
      {"extract", "--key-file", key, archive.string(), "graphics\\missing.png", out.string()},
      {"extract", "--key-file", wrongKey.string(), archive.string(), "graphics\\parts.png", out.string()},
      {"extract", "--key-file", key, archive.string(), "graphics\\parts.png"},
      {"extract", "--key-file", key, archive.string(), "graphics\\parts.png",
       (root_ / "no" / "dir" / "f").string()},
  };
  for (const auto& args : cases) {
    const PackRun run = Pack(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(run.code, 1) << joined;
    EXPECT_NE(run.err, "") << joined;
    EXPECT_TRUE(DirectoryListing(out.parent_path()).empty()) << joined;
  }
}

TEST_F(PackCli, DamagedMemberFailsListAndItsExtractOnly) {
  const fs::path archive = root_ / "data.bin";
  ASSERT_EQ(Build(archive).code, 0);
  // The data's last byte is click.mp3's: it sorts just before se\\empty.mp3, which has no bytes.
  Bytes image = ReadBytes(archive);
  // One flipped bit leaves length, header and table intact, so the archive still opens and only
  // this member's checksum can tell.
  image.back() ^= 0x40;
  WriteBytes(archive, image);
  // Opening does not check contents, so list has to read the members to notice the damage. It
  // reports the bad one on stderr and exits with 1, but still prints the sound ones.
  const PackRun listed = Pack({"list", "--key-file", keyFile_.string(), archive.string()});
  EXPECT_EQ(listed.code, 1);
  EXPECT_NE(listed.err.find("se\\deep\\er\\click.mp3"), std::string::npos) << listed.err;
  EXPECT_NE(listed.out.find("graphics\\parts.png\t3000\n"), std::string::npos) << listed.out;

  const fs::path out = root_ / "out.bin";
  EXPECT_EQ(Pack({"extract", "--key-file", keyFile_.string(), archive.string(), "se\\deep\\er\\click.mp3",
                  out.string()})
                .code,
            1);
  // A failed extract must not create the output file, not even an empty one.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(
      Pack({"extract", "--key-file", keyFile_.string(), archive.string(), "bgm\\title.mp3", out.string()})
          .code,
      0);
  EXPECT_EQ(ReadBytes(out), files_[2].bytes);
}

}  // namespace
