/*
 * Opens JACK clients without starting a server, under the program-wide client turn, keeping
 * libjack's error lines off the console while it looks for a server. A missing server is reported
 * once per process, and the latest open's outcome stays readable through JackServerWasMissing.
 */
#include "platform/jack/jack_client_open.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/jack/jack_client_lifetime.h"

namespace {

// gMissingSaid keeps the missing-server line to one per process; gMissing tracks only the latest
// open.
std::atomic<bool> gMissingSaid{false};
std::atomic<bool> gMissing{false};

// libjack's messages go to the console as usual, except while we look for a server.
thread_local bool tLookingForServer = false;
void JackErrorMessage(const char* text) {
  if (!tLookingForServer) std::fprintf(stderr, "%s\n", text);
}
void JackInfoMessage(const char*) {}

}  // namespace

std::string NamedJackServer() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  // An empty variable counts as unset.
  return (name != nullptr && *name != 0) ? name : "default";
}

jack_client_t* OpenJackClient(const char* name) {
  std::unique_lock<std::timed_mutex> turn;
  // The turn is held until this function returns.
  if (!TakeJackClientTurnToOpen(&turn)) {
    std::fprintf(stderr, "zarin: an earlier JACK client has not closed; JACK is not used for '%s'\n", name);
    return nullptr;
  }
  jack_set_error_function(JackErrorMessage);
  jack_set_info_function(JackInfoMessage);
  jack_status_t status;
  // The flag is per thread, so only messages libjack raises on this thread during the open are
  // dropped.
  tLookingForServer = true;
  jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
  tLookingForServer = false;
  gMissing.store(client == nullptr);
  if (client == nullptr && !gMissingSaid.exchange(true))
    std::fprintf(stderr, "zarin: no JACK server '%s' is running: JACK audio and MIDI ports are not available "
                 "(start the JACK server to use them)\n",
                 NamedJackServer().c_str());
  return client;
}

bool JackServerWasMissing() { return gMissing.load(); }
