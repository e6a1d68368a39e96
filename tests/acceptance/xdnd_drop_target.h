// A window of another application that takes files dropped through the X desktop's
// drag-and-drop protocol (XDND), as a file manager's window does: it says it takes drops,
// answers each position with an accepting status, and at the drop asks for the
// "text/uri-list" of the drag's selection, keeps it, and says it finished. It takes the files
// with the action the source asks for, or always as a copy; a move it takes leaves the files
// where they are for the source to give up (as a target that only reads them does).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace acceptance {

class XdndDropTarget {
 public:
  XdndDropTarget() = default;
  XdndDropTarget(const XdndDropTarget&) = delete;
  XdndDropTarget& operator=(const XdndDropTarget&) = delete;
  ~XdndDropTarget();
  // Shows the window above every other at (x, y) of the screen of display `display`; false
  // (with the reason) when it cannot.
  bool Show(const std::string& display, int x, int y, int width, int height, std::string* why);
  // Whether the drops from now on are taken as a copy, whatever the source asks.
  void TakeAsCopy(bool copy) { onlyCopy_ = copy; }
  // The file list of the last drop; "" before one.
  std::string Dropped();

 private:
  void Serve(void* display, unsigned long window);
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> onlyCopy_{false};
  std::mutex lock_;
  std::string dropped_;
};

}  // namespace acceptance
