/*
 * Works out from the tick flag and the parity of the sleep count which message point the match has
 * reached, records it and hands it to the test's script.
 */
#include "support/scripted_host.h"

#include <stdexcept>

namespace vortelle::testing {

void ScriptedHost::ProcessMessages() {
  MessagePoint p{};
  if (after_tick_) {
    p = {Point::TickEnd, round_, match ? match->Tick() : 0};
    after_tick_ = false;
  } else if (sleeps_in_match_ % 2 == 0) {
    // With 0 sleeps so far this is round 1's banner; after 1 sleep the call is that round's reset,
    // after 2 the banner of round 2.
    ++round_;
    p = {Point::Banner, round_, 0};
  } else {
    p = {Point::Reset, round_, 0};
  }
  Dispatch(p);
}

void ScriptedHost::ProcessMessagesWhilePaused() {
  // The count is never reset, so the limit spans all pauses: at 1000, call 1001 throws.
  if (++pause_spins_ > pause_spins_limit) throw std::runtime_error("pause never ended");
  Dispatch({Point::Paused, round_, match ? match->Tick() : 0});
}

void ScriptedHost::Sleep(int ms) {
  sleeps.push_back(ms);
  ++sleeps_in_match_;
}

void ScriptedHost::OnTickEnd(const TMatch& m) {
  match = &m;
  after_tick_ = true;
  if (on_tick_end) on_tick_end(m);
}

void ScriptedHost::OnRoundOver(const TMatch& m) {
  if (on_round_over) on_round_over(m);
}

void ScriptedHost::OnMatchEvent(TMatchEvent event, int rider) {
  events.push_back({event, rider, round_, match ? match->Tick() : 0});
}

void ScriptedHost::Press(int key) {
  if (FormKeyDown(*board, key, bullets_on) == TKeyEffect::ShowSettings) settings_visible = true;
}

void ScriptedHost::Dispatch(const MessagePoint& p) {
  points.push_back(p);
  if (script) script(p, *this);
}

void Rig::Run(const std::function<void(const TMatch&)>& at_end) {
  host.bullets_on = settings.BulletsOn();
  TMatch match(host, arena, labels, board, settings);
  host.match = &match;
  match.Run();
  if (at_end) at_end(match);
  // The match is a local, so the pointer must not outlive this call.
  host.match = nullptr;
}

}  // namespace vortelle::testing
