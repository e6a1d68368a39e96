// What the program-level benches share: starting a program with an environment of its own,
// stopping it, and an X server of their own.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_launch {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts the program with exactly that environment, its output to the file.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  freopen(out.c_str(), "w", stdout);
  freopen(out.c_str(), "a", stderr);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Asks the program to end, and ends it after five seconds.
inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(50000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An Xvfb server on the first free display from the number on; pid -1 when none started.
struct Display {
  pid_t pid = -1;
  std::string name;
  explicit Display(int first) {
    for (int n = first; n < first + 40 && pid < 0; ++n) {
      if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) continue;
      name = ":" + std::to_string(n);
      pid = Spawn({"/usr/bin/Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, "/dev/null");
      for (int i = 0; i < 100 && access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0; ++i) usleep(50000);
    }
  }
  ~Display() { Stop(pid); }
};

}  // namespace bench_launch
