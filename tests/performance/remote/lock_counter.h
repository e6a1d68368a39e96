// Counts the locks a thread takes while it is counting: the test program's pthread_mutex_lock,
// pthread_mutex_trylock and the read-write lock calls count on a thread inside a CountedLocks
// scope (the program's std::mutex and its other locks all come down to them), so that a
// real-time path run there shows any lock it takes. A program that links this file has those
// calls replaced by counting ones that go on to the C library's.
#pragma once

#include <cstdint>

namespace remote_test {

class CountedLocks {
 public:
  CountedLocks();
  ~CountedLocks();
  // Locks taken on this thread since the scope began.
  uint32_t Count() const;
};

}  // namespace remote_test
