// Global state a case changes, put back when the case's scope ends however it ends (a failed
// ASSERT returns from the case early).
#pragma once

#include <functional>
#include <utility>

namespace zarin_test {

// Keeps a variable's value and puts it back at the end of the scope.
template <typename T>
class ScopedRestore {
 public:
  explicit ScopedRestore(T& variable) : variable_(variable), saved_(variable) {}
  ~ScopedRestore() { variable_ = saved_; }
  ScopedRestore(const ScopedRestore&) = delete;
  ScopedRestore& operator=(const ScopedRestore&) = delete;

 private:
  T& variable_;
  T saved_;
};

// Runs a step at the end of the scope (state kept behind accessors, atomics).
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> step) : step_(std::move(step)) {}
  ~AtScopeEnd() {
    if (step_) step_();
  }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> step_;
};

}  // namespace zarin_test
