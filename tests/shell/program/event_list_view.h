// The event list of the program under test as its state dump describes it: the list's rows,
// columns and open field, and the Window menu's Event List item.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/shell/program/program_session.h"

namespace program_test {

constexpr int kEventListKind = 7;
constexpr int kEventListItem = 8;

struct ListPlaces {
  bool valid = false;
  int rows = 0, listTop = 0, lineHeight = 0, fieldOpen = 0;
  std::vector<int> left, right;  // by column
  std::vector<std::string> cells;  // "eventrow" lines without their word
};

inline ListPlaces ParseList(const std::string& dump) {
  ListPlaces p;
  std::vector<std::string> head = DumpLines(dump, "eventlist");
  if (head.empty()) return p;
  int top = 0, listed = 0;
  std::istringstream(head[0]) >> p.rows >> top >> listed >> p.listTop >> p.lineHeight >> p.fieldOpen;
  for (const std::string& line : DumpLines(dump, "eventcolumn")) {
    int c = 0, l = 0, r = 0;
    std::istringstream(line) >> c >> l >> r;
    p.left.push_back(l);
    p.right.push_back(r);
  }
  p.cells = DumpLines(dump, "eventrow");
  p.valid = p.lineHeight > 0 && p.left.size() == 12;
  return p;
}

// The centre of a cell of a visible row on the program's screen.
inline void ClickCell(XServer& x, const WindowLine& w, const ListPlaces& p, int row, int column) {
  x.Click(w.left + (p.left[column] + p.right[column]) / 2, w.top + p.listTop + row * p.lineHeight + p.lineHeight / 2);
}

// Window > Event List, dragged from the menu's title to the item where the dump places them.
inline bool ChooseEventListItem(XServer& x, const std::string& dump) {
  return ChooseWindowMenuItem(x, dump, kEventListItem);
}

// The open field's number and value ("eventfield"), {-1, -1} when none.
inline std::pair<int, int> OpenField(const std::string& dump) {
  std::vector<std::string> line = DumpLines(dump, "eventfield");
  std::pair<int, int> field{-1, -1};
  if (!line.empty()) std::istringstream(line[0]) >> field.first >> field.second;
  return field;
}

}  // namespace program_test
