// The controller-name lists and favourites masks: a name put into a list of any shape (none,
// short, a count that promises more than it holds) gives a whole list of the 128 controllers
// with every other name kept; favourite bits change one controller at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/lanes/controller_name_list.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"

namespace {

// A list of count (as written) followed by the names.
Handle ListOf(int16_t count, const std::vector<std::string>& names) {
  std::string bytes(2, '\0');
  WriteU16BE(bytes.data(), uint16_t(count));
  for (const std::string& n : names) bytes += char(n.size()) + n;
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::string Entry(Handle list, int32_t n) {
  Str255 name;
  ReadListEntry(list, n, name, 255);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

TEST(ControllerNameList, ANameGoesIntoAWholeListKeepingTheOthers) {
  struct Case {
    const char* name;
    Handle list;
    int32_t renamed;
    std::vector<std::pair<int32_t, std::string>> expect;
  };
  const Case kCases[] = {
      {"no list", Handle(), 5, {{5, "Pan"}, {0, ""}, {127, ""}}},
      {"short list", ListOf(3, {"Bank", "Mod", "Breath"}), 64, {{0, "Bank"}, {1, "Mod"}, {2, "Breath"}, {64, "Pan"}, {3, ""}}},
      {"renamed in place", ListOf(3, {"Bank", "Mod", "Breath"}), 1, {{0, "Bank"}, {1, "Pan"}, {2, "Breath"}}},
      {"count promises more than it holds", ListOf(100, {"Bank"}), 127, {{0, "Bank"}, {1, ""}, {127, "Pan"}}},
      {"negative count", ListOf(-3, {"Bank"}), 0, {{0, "Pan"}, {1, ""}}},
  };
  Str255 pan;
  CopyCStringToPascal("Pan", pan);
  for (const Case& c : kCases) {
    Handle out = ListWithName(c.list, c.renamed, pan);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(128, int16_t(ReadU16BE(*out))) << c.name;
    for (const auto& [n, text] : c.expect) EXPECT_EQ(text, Entry(out, n)) << c.name << " " << n;
    EXPECT_EQ("", Entry(out, 128)) << c.name;
    DisposeHandle(out);
    if (c.list) DisposeHandle(c.list);
  }
}

TEST(ControllerNameList, FavouriteBitsChangeOneControllerAtATime) {
  struct Step {
    int32_t n, op;
    bool after;
  };
  const Step kSteps[] = {
      {0, kToggleFavourite, true},   {0, kToggleFavourite, false}, {7, kSetFavourite, true},
      {7, kSetFavourite, true},      {8, kToggleFavourite, true},  {7, kClearFavourite, false},
      {127, kSetFavourite, true},    {128, kSetFavourite, false},  {-1, kSetFavourite, false},
  };
  uint8_t mask[kFavouritesMaskSize] = {};
  for (const Step& s : kSteps) {
    ChangeFavourite(mask, s.n, s.op);
    EXPECT_EQ(s.after, IsFavourite(mask, s.n)) << s.n << " op " << s.op;
  }
  const uint8_t kWant[kFavouritesMaskSize] = {0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(0, std::memcmp(kWant, mask, sizeof mask));
}

}  // namespace
