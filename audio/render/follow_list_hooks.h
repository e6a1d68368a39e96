// The transport's follow list: the movies and other time bases that follow the engine's
// position. The engine hands it the list it just mixed and the transport's sample position
// after every full mix cycle and after the first-cycle priming; an installed entry hears it.
// Engine thread: the entry never blocks or allocates.
#pragma once

struct EngineChannel;

struct FollowListHooks {
  void (*updateFollowList)(EngineChannel* list, double samplePosition) = nullptr;
};
extern FollowListHooks gFollowListHooks;

// Nothing is installed in the program: the song's movie follows the transport through the
// movie sync's clock, not the mixed list.
void UpdateFollowList(EngineChannel* list, double samplePosition);
