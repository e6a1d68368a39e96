// The desktop's clipboard held by the test as another program holds it: a window of the
// test's own owns the CLIPBOARD selection and hands out its text (UTF-8 or Latin-1), or data
// of one kind (a movie as "video/..."; larger data in pieces, as the desktop's protocol has
// it), to whoever asks, until the object goes. The test also reads the clipboard as another
// program does, and takes the keyboard focus from the program as a program brought to the
// front does.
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
  // The same with data of one kind (a MIME type) instead of text.
  bool HoldData(const std::string& display, const std::string& kind, const std::string& data, std::string* why);
  // How many times the text or the data was handed out whole.
  int handedOut() const { return handedOut_.load(); }

 private:
  bool Take(const std::string& display, std::string* why);
  void Serve(void* display, unsigned long window);
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::atomic<int> handedOut_{0};
  std::string text_;
  std::string kind_;  // empty: text_ is text
};

// Reads the clipboard's data of the kind as another program does (in pieces too) within
// seconds; false (with the reason) when it does not come.
bool ReadDesktopClipboard(const std::string& display, const std::string& kind, std::string* data, double seconds,
                          std::string* why);

// A window of another program that takes the keyboard focus for as long as the object lives.
class FocusThief {
 public:
  FocusThief() = default;
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;
  ~FocusThief();
  bool Take(const std::string& display, std::string* why);

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace acceptance
