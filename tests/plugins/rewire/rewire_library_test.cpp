// Finding, checking, opening and closing the ReWire library, against libraries of the tests'
// own placed in the shared ReWire folders of two XDG data folders (the local and the network
// domain): the names before the domains, links followed, the version rule, a missing entry
// point, opening twice, closing, and the table of results.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugins/rewire/rewire_library.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* kind) { return std::string(ZARIN_REWIRE_FIXTURES) + "/rewire_fixture_" + kind + ".so"; }

class ReWireLibrary : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_DIRS", (local_.path() + ":" + network_.path()).c_str(), 1); }
  void TearDown() override {
    while (IsReWireLibraryOpen()) ASSERT_EQ(kReWireOk, CloseReWireLibrary(nullptr, nullptr, nullptr));
    unsetenv("XDG_DATA_DIRS");
  }
  // A bundle folder of that name in the domain's ReWire folder: an Info file naming the
  // fixture's library and the version; its path.
  std::string Place(const zarin_test::TempFolder& domain, const char* name, const char* version,
                    const char* kind = "full") {
    fs::path folder = fs::path(domain.path()) / "Propellerhead Software" / "ReWire" / name;
    fs::create_directories(folder);
    // A file of its own for each library: the loader keeps an image by its path.
    std::string file = std::string("rewire-") + kind + "-" + version + ".so";
    fs::copy_file(Fixture(kind), folder / file, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(zarin_test::WriteWholeFile((folder / "Info").string(), "CFBundleExecutable = " + file +
                                                                           "\nCFBundleShortVersionString = " + version + "\n"));
    return folder.string();
  }
  // The library's count of calls of entry n, read from the loaded fixture.
  static int32_t Calls(int32_t n) {
    auto* open = reinterpret_cast<int32_t (*)(int32_t, void*)>(GetReWireEntry(kRWOpen));
    Dl_info info{};
    if (!open || !dladdr(reinterpret_cast<void*>(open), &info)) return -1;
    void* module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    auto* calls = module ? static_cast<int32_t*>(dlsym(module, "gFixtureCalls")) : nullptr;
    if (module) dlclose(module);
    return calls ? calls[n] : -1;
  }
  zarin_test::TempFolder local_, network_;
};

TEST_F(ReWireLibrary, NoLibraryKeepsTheHostClosed) {
  EXPECT_EQ(kReWireNotFound, OpenReWireLibrary(nullptr));
  EXPECT_FALSE(IsReWireLibraryOpen());
  EXPECT_EQ(79, MapReWireResult(kReWireNotFound));
}

TEST_F(ReWireLibrary, OpensWithTheTwentyEntryPointsAndClosesOnceTheLibrarySaysSo) {
  Place(local_, "ReWire.bundle", "1.8.0");
  ASSERT_EQ(kReWireOk, OpenReWireLibrary(nullptr));
  EXPECT_TRUE(IsReWireLibraryOpen());
  for (int32_t n = 0; n < kReWireEntryCount; ++n) EXPECT_NE(nullptr, GetReWireEntry(n)) << kReWireEntryNames[n];
  EXPECT_EQ(1, Calls(kRWOpen));
  EXPECT_EQ(1u, CountReWireBundleOpeners());
  EXPECT_EQ(kReWireAlreadyOpen, OpenReWireLibrary(nullptr)) << "opening twice";
  EXPECT_EQ(93, MapReWireResult(kReWireAlreadyOpen));
  EXPECT_EQ(kReWireOk, CloseReWireLibrary(nullptr, nullptr, nullptr));
  EXPECT_FALSE(IsReWireLibraryOpen());
  EXPECT_EQ(0u, CountReWireBundleOpeners());
}

TEST_F(ReWireLibrary, NamesComeBeforeDomainsAndLinksAreFollowed) {
  Place(local_, "ReWire.bundle", "1.8.0");
  std::string debugging = Place(network_, "ReWire Debugging.bundle", "1.9.0");
  // The debugging bundle of the network domain wins.
  ASSERT_EQ(kReWireOk, OpenReWireLibrary(nullptr));
  Dl_info info{};
  ASSERT_TRUE(dladdr(GetReWireEntry(kRWOpen), &info));
  EXPECT_EQ(0u, std::string(info.dli_fname).find(debugging)) << info.dli_fname;
  ASSERT_EQ(kReWireOk, CloseReWireLibrary(nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, CountReWireBundleOpeners());
}

TEST_F(ReWireLibrary, ALinkNamedReWireBundleLeadsToTheLibrary) {
  std::string real = Place(local_, "Elsewhere", "1.15.0");
  fs::create_symlink(real, fs::path(local_.path()) / "Propellerhead Software" / "ReWire" / "ReWire.bundle");
  EXPECT_EQ(kReWireOk, OpenReWireLibrary(nullptr));
}

TEST_F(ReWireLibrary, VersionsAndMissingEntryPointsAreRefused) {
  struct Case {
    const char* version;
    const char* kind;
    int32_t result;
  };
  const Case cases[] = {{"1.7.9", "full", kReWireWrongVersion}, {"2.0.0", "full", kReWireWrongVersion},
                        {"1.8.0", "no_idle", kReWireWrongVersion}, {"1.8.0", "full", kReWireOk}};
  for (const Case& c : cases) {
    fs::remove_all(fs::path(local_.path()) / "Propellerhead Software");
    Place(local_, "ReWire.bundle", c.version, c.kind);
    EXPECT_EQ(c.result, OpenReWireLibrary(nullptr)) << c.version << " " << c.kind;
    EXPECT_EQ(c.result == kReWireOk, IsReWireLibraryOpen());
    EXPECT_EQ(c.result == kReWireOk ? 1u : 0u, CountReWireBundleOpeners()) << "a failed open unloads";
    if (IsReWireLibraryOpen()) CloseReWireLibrary(nullptr, nullptr, nullptr);
  }
  EXPECT_TRUE(CheckReWireVersion(PackReWireVersion("1.8.0")));
  EXPECT_TRUE(CheckReWireVersion(PackReWireVersion("1.15")));
  EXPECT_FALSE(CheckReWireVersion(PackReWireVersion("1.7.9")));
  EXPECT_FALSE(CheckReWireVersion(PackReWireVersion("2.0")));
  EXPECT_FALSE(CheckReWireVersion(PackReWireVersion("")));
}

TEST_F(ReWireLibrary, ResultsMapOntoTheProgramsErrors) {
  const int32_t table[][2] = {{1, 0},    {100, 79}, {101, 79}, {9, 114}, {2, 80},  {8, 80},  {5, 81},
                              {105, 74}, {106, 82}, {107, 83}, {108, 84}, {0, 85},  {109, 86}, {110, 87},
                              {111, 88}, {112, 89}, {113, 90}, {114, 91}, {200, 92}, {6, 93}, {202, 94},
                              {4, 95},   {204, 96}, {3, 97},   {206, 98}, {7, 74},  {-5, 74}};
  for (const auto& row : table) EXPECT_EQ(row[1], MapReWireResult(row[0])) << row[0];
}

}  // namespace
