#pragma once

namespace vortelle {

// Creates the six windows, in this order: title, play, Settings, Options, About, Key List.
// Each is stored in its global reference; none is shown yet. The fonts must be loaded first.
// Then the game controllers start, with the Controllers window.
void CreateForms();
// Destroys them all (and every About window made since).
void DestroyForms();

// One event loop at a time: true while a match, a replay, or a network game this machine joined
// (its match, or the wait for it) holds the program. Nothing that runs a loop of its own starts
// then.
bool MatchLoopBusy();

}  // namespace vortelle
