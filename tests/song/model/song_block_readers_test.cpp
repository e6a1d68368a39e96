// Blocks a shared song block or event list moved away from, kept for the threads that read
// them inside a SongBlockReadScope: none is freed under a reader that may hold it, none is
// left behind once the readers have gone, and the main thread never waits for the readers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "song/model/song_block_readers.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "tests/song/model/model_fixture.h"

namespace {

// The first bytes of every test block: a ramp a freed (scribbled over) block no longer holds.
constexpr Size kPrefix = 64;
// The longest any bounded wait of these tests takes on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(30);

uint8_t PrefixByte(Size i) { return uint8_t(i * 7 + 3); }

Handle NewRampBlock() {
  Handle h = NewHandle(kPrefix);
  for (Size i = 0; i < kPrefix; ++i) HandleData(h)[i] = char(PrefixByte(i));
  return h;
}

bool HoldsRamp(const char* data) {
  for (Size i = 0; i < kPrefix; ++i) {
    if (uint8_t(data[i]) != PrefixByte(i)) return false;
  }
  return true;
}

// Every growth moves the block, so that each one leaves a block for the readers.
class SongBlockReadersTest : public SongModelTest {
 protected:
  void SetUp() override {
    SongModelTest::SetUp();
    FreeMovedSongBlocks();  // what earlier cases left, with no reader inside now
    ASSERT_EQ(0, CountKeptSongBlocks());
    moveDebug_ = GetHandleMoveDebug();
    SetHandleMoveDebug(true);
  }
  void TearDown() override {
    FreeMovedSongBlocks();
    EXPECT_EQ(0, CountKeptSongBlocks());
    SetHandleMoveDebug(moveDebug_);
  }
  bool moveDebug_ = false;
};

// A reader thread whose scopes overlap without a gap: the next one opens before the last one
// closes. Each takes the block's address inside it and checks the block's first bytes there
// for as long as it is open.
class OverlappingReader {
 public:
  explicit OverlappingReader(Handle h) : thread_([this, h] { Run(h); }) {}
  ~OverlappingReader() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits (bounded) until the reader has opened and closed n more scopes.
  bool WaitForScopes(int64_t n) {
    int64_t until = closed_.load() + n;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (closed_.load() < until) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  int64_t wrongReads() const { return wrongReads_.load(); }

 private:
  void Check(const char* data) {
    if (data && !HoldsRamp(data)) ++wrongReads_;
  }
  void Run(Handle h) {
    std::optional<SongBlockReadScope> scopes[2];
    const char* seen[2] = {};
    scopes[0].emplace();
    seen[0] = HandleData(h);
    for (uint32_t i = 1; !stop_.load(); ++i) {
      uint32_t next = i & 1, last = next ^ 1;
      scopes[next].emplace();
      seen[next] = HandleData(h);
      Check(seen[last]);
      Check(seen[next]);
      scopes[last].reset();  // the next one is open already
      ++closed_;
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> closed_{0};
  std::atomic<int64_t> wrongReads_{0};
  std::thread thread_;
};

// A reader thread that enters one scope, takes the block's address and stays inside until
// let go (bounded), checking the block's first bytes there before it leaves.
class HeldReader {
 public:
  explicit HeldReader(Handle h) : thread_([this, h] { Run(h); }) {}
  ~HeldReader() { Leave(); }
  bool WaitInside() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [this] { return inside_; });
  }
  void Leave() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      leave_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool readRamp() const { return readRamp_; }

 private:
  void Run(Handle h) {
    SongBlockReadScope reading;
    const char* data = HandleData(h);
    std::unique_lock<std::mutex> lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kPatience, [this] { return leave_; });
    readRamp_ = data && HoldsRamp(data);
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool leave_ = false;
  bool readRamp_ = false;
  std::thread thread_;
};

TEST_F(SongBlockReadersTest, OverlappingReadersLetEveryMovedBlockBeFreed) {
  Handle h = NewRampBlock();
  OverlappingReader reader(h);
  ASSERT_TRUE(reader.WaitForScopes(2));
  int32_t mostKept = 0;
  for (int32_t move = 0; move < 100; ++move) {
    char* before = HandleData(h);
    ASSERT_EQ(noErr, ResizeSharedBlock(h, GetHandleSize(h) + 16)) << move;
    ASSERT_NE(before, HandleData(h)) << move;  // it moved
    // The reader goes on (its scopes overlapping the move) before the idle step.
    ASSERT_TRUE(reader.WaitForScopes(2)) << move;
    FreeMovedSongBlocks();
    mostKept = std::max(mostKept, CountKeptSongBlocks());
  }
  // The readers never let the count of readers fall to 0, yet the blocks go as they let go.
  EXPECT_LT(mostKept, 10);
  reader.Stop();
  EXPECT_EQ(0, reader.wrongReads());
  FreeMovedSongBlocks();
  EXPECT_EQ(0, CountKeptSongBlocks());  // none left behind
  DisposeHandle(h);
}

TEST_F(SongBlockReadersTest, MovesDoNotWaitForAReaderInsideAndKeepItsBlocks) {
  Handle h = NewRampBlock();
  HeldReader reader(h);
  ASSERT_TRUE(reader.WaitInside());
  constexpr int32_t kMoves = 1000;
  // Each move waiting even a few milliseconds for the reader would take seconds in all.
  auto start = std::chrono::steady_clock::now();
  for (int32_t move = 0; move < kMoves; ++move) {
    ASSERT_EQ(noErr, ResizeSharedBlock(h, GetHandleSize(h) + 16)) << move;
  }
  DisposeSharedBlock(h);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(3));
  FreeMovedSongBlocks();
  // The reader entered before every move: each block stays while it is inside.
  EXPECT_EQ(kMoves + 1, CountKeptSongBlocks());
  reader.Leave();
  EXPECT_TRUE(reader.readRamp());
  FreeMovedSongBlocks();
  EXPECT_EQ(0, CountKeptSongBlocks());
}

// The song block grows by moving while many moved blocks wait for a reader inside its scope.
TEST_F(SongBlockReadersTest, CurrentSongGrowsPastItsRoomWhileBlocksWaitForAReader) {
  gCurrentSongIndex = 0;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(2, 1));
  Size size = GetCurrentSongSize();
  std::vector<uint8_t> song(gCurrentSong, gCurrentSong + size);
  Handle list = NewRampBlock();
  {
    SongBlockReadScope reading;  // a reader inside, from before every move
    for (int32_t move = 0; move < 40; ++move) {
      ASSERT_EQ(noErr, ResizeSharedBlock(list, GetHandleSize(list) + 16));
    }
    EXPECT_EQ(40, CountKeptSongBlocks());
    ASSERT_EQ(noErr, ResizeCurrentSong(size + 256 * 1024));
    EXPECT_EQ(0, std::memcmp(song.data(), gCurrentSong, size_t(size)));
    EXPECT_EQ(41, CountKeptSongBlocks());  // the song's old block too
  }
  FreeMovedSongBlocks();
  EXPECT_EQ(0, CountKeptSongBlocks());
  DisposeHandle(list);
}

}  // namespace
