// The desktop's clipboard held by the test as another program holds it: a window of the
// test's own owns the CLIPBOARD selection and hands its text to whoever asks, in UTF-8 or
// Latin-1 text, until the object goes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace acceptance {

class DesktopClipboard {
 public:
  DesktopClipboard() = default;
  DesktopClipboard(const DesktopClipboard&) = delete;
  DesktopClipboard& operator=(const DesktopClipboard&) = delete;
  ~DesktopClipboard();
  // Takes the clipboard of display `display` with the text; false (with the reason) when the
  // display cannot be opened or the selection is not taken.
  bool Hold(const std::string& display, const std::string& text, std::string* why);
  // How many times the text was handed out.
  int handedOut() const { return handedOut_.load(); }

 private:
  void Serve(void* display, unsigned long window);
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::atomic<int> handedOut_{0};
  std::string text_;
};

}  // namespace acceptance
