#pragma once
#include <QString>
#include <cstdint>

#include "engine/settings.h"

namespace vortelle {

class THostSession;

// The riders a hosted match steers from other machines, out of the Options window's kinds
// (bit r = rider r + 1), for the riders that play.
std::uint8_t RemoteRidersInPlay(int players, std::uint8_t remote_kinds);

// Runs the match Go! starts while this machine hosts a network game and every remote rider has
// a machine: the play window and the Settings window as always, every machine playing the same
// stream. rollback: every machine plays its own keys at once and goes back where the agreed
// steps differ (else lockstep). Returns an empty string or the message the match ended with.
QString RunHostedMatch(THostSession& session, TMatchSettings settings, bool rollback);

}  // namespace vortelle
