// Matches recorded through TRecordingHost and played back through TStepHost.
#include <gtest/gtest.h>

#include <stdexcept>

#include "record/arena_hash.h"
#include "record/codec.h"
#include "record/hosts.h"
#include "support/scripted_host.h"

namespace vortelle::record {
namespace {

using testing::MessagePoint;
using testing::Point;
using testing::Rig;

// A custom map's bytes become a white wall down the map at the column their length names, so
// a different file gives a different arena.
TMapAccess FakeMaps(std::function<std::string(const std::string&)> read = {}) {
  TMapAccess a;
  a.ReadFile = read ? std::move(read) : [](const std::string&) { return std::string("abc"); };
  a.PlaceBytes = [](TArena& arena, const std::string&, const std::string& bytes) {
    TPicture p;
    p.Width = arena.MapRectWidth();
    p.Height = arena.MapRectHeight();
    p.Pixels.assign(std::size_t(p.Width) * std::size_t(p.Height), clBlack);
    const int x = 20 + int(bytes.size());
    for (int y = 0; y < p.Height; ++y) p.Set(x, y, clWhite);
    arena.SetMapPicture(p);
  };
  a.PlacePremade = [](TArena&, const TMatchSettings&) {};
  return a;
}

TMatchSettings Settings(int rounds) {
  TMatchSettings s;
  s.Players = 4;
  s.Rounds = rounds;
  s.BulletsIndex = 1;
  s.StrengthText = "Med";
  s.KindText = {"Human", "Human", "Computer", "Computer"};
  s.DifficultyText = {"Select", "Select", "Hard", "Medium"};
  s.DifficultyIndex = {-1, -1, 2, 1};
  return s;
}

// One match on a scripted host through the recorder. The script presses keys, resizes the
// window (telling the recorder, as the play window does) or closes it.
struct Recording {
  using Script = std::function<void(const MessagePoint&, Recording&)>;

  explicit Recording(TMapAccess maps = FakeMaps())
      : rec(rig.host, rig.arena, rig.labels, rig.board, std::move(maps)) {}

  void Resize(int w, int h) {
    rig.arena.Resize(w, h);
    rec.NoteResize(w, h);
    rig.labels.SetLeft(TPlayLabel::Label2, w / 4);  // the layout follows the size
    rig.host.play_width = w + 16;
  }

  TReplay Run(const TMatchSettings& settings, const Script& script) {
    rig.host.bullets_on = settings.BulletsOn();
    rig.host.script = [&](const MessagePoint& p, testing::ScriptedHost&) {
      if (script) script(p, *this);
    };
    int ticks = 0;
    rig.host.on_tick_end = [&](const TMatch&) {
      if (++ticks % 50 == 0) ++rig.host.seconds;  // the clock moves on now and then
    };
    rig.host.on_round_over = [&](const TMatch& m) { hashes.push_back(ArenaHash(m.Arena())); };
    rec.Begin(settings, 1700000000, "fake");
    TMatch match(rec, rig.arena, rig.labels, rig.board, settings);
    rig.host.match = &match;
    try {
      match.Run();
    } catch (const std::exception& e) {
      error = e.what();
    }
    return rec.Finish();
  }

  Rig rig{220, 170};
  TRecordingHost rec;
  std::vector<std::uint64_t> hashes;
  std::string error;
};

struct Played {
  std::vector<std::uint64_t> hashes;
  std::string divergence;
  std::string error;
  int checked = 0;
};

Played Play(const TReplay& replay, TMapAccess maps = FakeMaps()) {
  Rig rig(10, 10);  // the playback takes the recorded size
  Played out;
  rig.host.on_round_over = [&](const TMatch& m) { out.hashes.push_back(ArenaHash(m.Arena())); };
  TReplaySteps steps(replay);
  TStepHost host(steps, rig.host, rig.arena, rig.labels, rig.board, std::move(maps));
  host.Begin(replay.Start);
  TMatch match(host, rig.arena, rig.labels, rig.board, replay.Start.Settings);
  rig.host.match = &match;
  try {
    match.Run();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  host.Finish();
  out.divergence = host.Divergence();
  out.checked = host.RoundsChecked();
  return out;
}

// Keys at the banner, after the reset and mid-round; fire; a pause held over several message
// points; a resize mid-round that moves a label and changes the outer width.
void BusyScript(const MessagePoint& p, Recording& r) {
  testing::ScriptedHost& h = r.rig.host;
  if (p.kind == Point::Banner && p.round == 1) h.Press('L');
  if (p.kind == Point::Reset && p.round == 2) h.Press(vk::Numpad8);
  if (p.kind == Point::TickEnd && p.tick == 7) h.Press(p.round % 2 ? 'I' : 'J');
  if (p.kind == Point::TickEnd && p.tick == 9) h.Press(vk::Numpad1);
  if (p.kind == Point::TickEnd && p.round == 1 && p.tick == 12) h.Press('P');
  if (p.kind == Point::Paused && h.points.size() > 3 &&
      h.points[h.points.size() - 3].kind == Point::Paused)
    h.Press('K');  // ends the pause on its third turn, and turns
  if (p.kind == Point::TickEnd && p.round == 2 && p.tick == 15) r.Resize(200, 160);
}

TEST(Recording, PlaysBackThroughTheFileWithEveryRoundsHashEqual) {
  Recording r;
  const TReplay replay = r.Run(Settings(3), BusyScript);
  ASSERT_EQ(r.hashes.size(), 3u);
  EXPECT_EQ(replay.End, TMatchEnd::Finished);
  EXPECT_EQ(replay.Resizes.size(), 1u);

  const TDecodeResult decoded = DecodeReplay(EncodeReplay(replay));
  ASSERT_TRUE(decoded.Replay) << decoded.Error;
  const Played played = Play(*decoded.Replay);
  EXPECT_EQ(played.divergence, "");
  EXPECT_EQ(played.checked, 3);
  EXPECT_EQ(played.hashes, r.hashes);
}

// Without the recorded inputs the match comes out different, and the playback says where.
TEST(Recording, AChangedInputIsCaughtAtItsRoundsEnd) {
  Recording r;
  const TReplay recorded = r.Run(Settings(3), BusyScript);
  struct Case {
    const char* name;
    std::function<void(TReplay&)> tamper;
    int round;
  } cases[] = {
      {"rider 1 turns left, not up",
       [](TReplay& t) {
         for (TBoardChange& c : t.BoardChanges)
           if (c.Value == 'i') {
             c.Value = 'j';
             break;
           }
       },
       1},
      {"the clock read one second later",
       [](TReplay& t) {
         for (TAnswer& a : t.Answers)
           if (a.Kind == TAnswerKind::CalendarSeconds) {
             ++a.Value;
             break;
           }
       },
       1},
      {"no resize", [](TReplay& t) { t.Resizes.front() = TSize{220, 170}; }, 2},
      {"a wrong hash", [](TReplay& t) { t.Rounds[2].Hash ^= 1; }, 3},
      {"the key that ended the pause lost: it would last for ever",
       [](TReplay& t) {
         for (TBoardChange& c : t.BoardChanges)
           if (c.Field == TBoardField::Pause && c.Value == 'o') c.Value = 'p';
       },
       1},
  };
  for (const Case& c : cases) {
    TReplay t = recorded;
    c.tamper(t);
    const Played played = Play(t);
    EXPECT_EQ(played.divergence, "Replay diverged in round " + std::to_string(c.round)) << c.name;
    EXPECT_EQ(played.checked, c.round - 1) << c.name;
  }
}

// A window that changes size and nothing else: the message point holds the resize alone, and
// the playback takes it at the same point (the riders meet the new frame where they did).
TEST(Recording, AMessagePointWithOnlyAResizeIsStoredAndPlayedBack) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "the window tells of the resize" : "the window says nothing");
    Recording r;
    int resized_at = -1;
    const TReplay replay = r.Run(Settings(3), [&](const MessagePoint& p, Recording& rec) {
      if (p.kind != Point::TickEnd || p.round != 2 || p.tick != 15) return;
      resized_at = int(rec.rig.host.points.size()) - 1;
      rec.rig.arena.Resize(200, 160);
      if (told) rec.rec.NoteResize(200, 160);
    });
    ASSERT_EQ(r.hashes.size(), 3u);
    ASSERT_GE(resized_at, 0);
    std::vector<TStep> resized;
    std::vector<std::uint64_t> at;
    for (std::size_t i = 0; i < replay.Steps.size(); ++i) {
      TStep step;
      replay.GetStep(i, step);
      if (step.Resizes.empty()) continue;
      resized.push_back(step);
      at.push_back(replay.Steps[i].Point);
    }
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(at[0], std::uint64_t(resized_at));
    EXPECT_TRUE(resized[0].Board.empty());
    EXPECT_TRUE(resized[0].Labels.empty());
    EXPECT_EQ(replay.Resizes, (std::vector<TSize>{{200, 160}}));

    const TDecodeResult decoded = DecodeReplay(EncodeReplay(replay));
    ASSERT_TRUE(decoded.Replay) << decoded.Error;
    const Played played = Play(*decoded.Replay);
    EXPECT_EQ(played.divergence, "");
    EXPECT_EQ(played.checked, 3);
    EXPECT_EQ(played.hashes, r.hashes);
    // The resize mattered: without it the second round comes out different.
    TReplay unresized = *decoded.Replay;
    unresized.Resizes.front() = TSize{220, 170};
    EXPECT_EQ(Play(unresized).divergence, "Replay diverged in round 2");
  }
}

TEST(Recording, OnlyChangesAreStored) {
  Recording r;
  const TReplay replay = r.Run(Settings(2), {});  // nobody presses anything
  std::array<int, kAnswerKinds> answers{};
  for (const TAnswer& a : replay.Answers) ++answers[std::size_t(a.Kind)];
  EXPECT_TRUE(replay.Resizes.empty());
  EXPECT_TRUE(replay.BoardChanges.empty());
  EXPECT_TRUE(replay.LabelChanges.empty());
  EXPECT_EQ(answers[std::size_t(TAnswerKind::PlayVisible)], 1);
  EXPECT_EQ(answers[std::size_t(TAnswerKind::PlayWidth)], 1);
  // One answer per second the clock showed.
  EXPECT_EQ(answers[std::size_t(TAnswerKind::CalendarSeconds)],
            int(r.rig.host.seconds - 1000 + 1));
}

TEST(Recording, ACustomMapIsStoredOnceWhileUnchanged) {
  std::vector<std::string> files{"aaaa", "aaaa", "bbbbbbbbbbbb"};
  int reads = 0;
  Recording r(FakeMaps([&](const std::string& name) {
    EXPECT_EQ(name, "arena.bmp");
    return files[std::size_t(reads++)];
  }));
  TMatchSettings s = Settings(3);
  s.MapChoice = kCustomMapChoice;
  s.CustomMapFile = "arena.bmp";
  const TReplay replay = r.Run(s, BusyScript);
  EXPECT_EQ(replay.Start.Map, "aaaa");
  ASSERT_EQ(replay.MapChanges.size(), 1u);
  EXPECT_EQ(replay.MapChanges[0].Round, 2u);
  EXPECT_EQ(replay.MapChanges[0].Bytes, "bbbbbbbbbbbb");

  // The playback takes the maps from the stream, never from a file.
  const TDecodeResult decoded = DecodeReplay(EncodeReplay(replay));
  ASSERT_TRUE(decoded.Replay) << decoded.Error;
  const Played played = Play(*decoded.Replay, FakeMaps([](const std::string&) -> std::string {
    throw std::runtime_error("a playback read a file");
  }));
  EXPECT_EQ(played.error, "");
  EXPECT_EQ(played.divergence, "");
  EXPECT_EQ(played.hashes, r.hashes);
}

// What the reader would refuse is never kept: a window that reported more than a replay may
// hold makes the match unkeepable, with the reader's own reason, and a match within the limits
// stays keepable.
TEST(Recording, WhatTheReaderRefusesIsNotKept) {
  struct Case {
    const char* name;
    Recording::Script script;
    std::string why;
  } cases[] = {
      {"nothing out of bounds", {}, ""},
      {"a caption longer than a replay keeps",
       [](const MessagePoint& p, Recording& r) {
         if (p.kind == Point::TickEnd && p.tick == 3) r.rig.labels.SetCaption(TPlayLabel::Label5, std::string(5000, 'x'));
       },
       "a label caption is too long (5000 bytes)"},
      {"a window wider than a replay keeps",
       [](const MessagePoint& p, Recording& r) {
         if (p.kind == Point::TickEnd && p.tick == 3) r.Resize(kMaxClientSide + 1, 170);
       },
       "too many pixels across (8193)"},
  };
  for (const Case& c : cases) {
    Recording r;
    r.Run(Settings(1), c.script);
    EXPECT_EQ(r.rec.Unkeepable(), c.why) << c.name;
  }
}

// Matches that end before their last round: the playback ends at the same place, quietly.
TEST(Recording, AMatchCutShortPlaysBackToTheSamePlace) {
  struct Case {
    const char* name;
    Recording::Script script;
    TMapAccess maps;
    int rounds;
    std::string error;
  } cases[] = {
      {"Esc mid-round",
       [](const MessagePoint& p, Recording& r) {
         if (p.kind == Point::TickEnd && p.round == 2 && p.tick == 20) r.rig.host.Press(vk::Esc);
       },
       FakeMaps(), 1, ""},
      {"the window closed while paused",
       [](const MessagePoint& p, Recording& r) {
         if (p.kind == Point::TickEnd && p.round == 2 && p.tick == 5) r.rig.host.Press('P');
         if (p.kind == Point::Paused) r.rig.host.play_visible = false;
       },
       FakeMaps(), 1, ""},
      {"the map file went away",
       {},
       FakeMaps([n = 0](const std::string&) mutable -> std::string {
         if (++n == 3) throw std::runtime_error("Cannot open file arena.bmp");
         return "abc";
       }),
       2, "Cannot open file arena.bmp"},
  };
  for (Case& c : cases) {
    Recording r(c.maps);
    TMatchSettings s = Settings(4);
    s.MapChoice = kCustomMapChoice;
    s.CustomMapFile = "arena.bmp";
    const TReplay replay = r.Run(s, c.script);
    EXPECT_EQ(replay.End, TMatchEnd::Stopped) << c.name;
    EXPECT_EQ(replay.RoundsPlayed(), c.rounds) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;

    const TDecodeResult decoded = DecodeReplay(EncodeReplay(replay));
    ASSERT_TRUE(decoded.Replay) << c.name << ": " << decoded.Error;
    const Played played = Play(*decoded.Replay);
    EXPECT_EQ(played.divergence, "") << c.name;
    EXPECT_EQ(played.checked, c.rounds) << c.name;
    EXPECT_EQ(played.error, c.error) << c.name;
    EXPECT_EQ(played.hashes, r.hashes) << c.name;
  }
}

// A source that hands out steps as they come (the network's way): the playback asks for each
// message point's step once, in order, no earlier than the match needs it, and comes out the
// same as from the whole file.
TEST(Playback, StepsAskedOneAtATimePlayTheSame) {
  struct TArriving : IStepSource {
    explicit TArriving(const TReplay& r) : whole(r) {}
    const TStep* Step(std::uint64_t point) override {
      asked.push_back(point);
      return whole.Step(point);
    }
    const std::string* Map(std::uint64_t round, std::string& error) override {
      return whole.Map(round, error);
    }
    const TRoundEnd* RoundEnd(std::size_t round) const override { return whole.RoundEnd(round); }
    TReplaySteps whole;
    std::vector<std::uint64_t> asked;
  };
  Recording r;
  const TReplay replay = r.Run(Settings(3), BusyScript);
  TArriving source(replay);
  Rig rig(10, 10);
  std::vector<std::uint64_t> hashes;
  rig.host.on_round_over = [&](const TMatch& m) { hashes.push_back(ArenaHash(m.Arena())); };
  TStepHost host(source, rig.host, rig.arena, rig.labels, rig.board, FakeMaps());
  std::size_t asked_at_banner = 0;
  rig.host.script = [&](const MessagePoint& p, testing::ScriptedHost& h) {
    // At a message point the step of that point is in, and the next one not yet.
    if (p.kind == Point::Banner && p.round == 1) asked_at_banner = source.asked.size();
    EXPECT_EQ(source.asked.size(), h.points.size());
  };
  host.Begin(replay.Start);
  TMatch match(host, rig.arena, rig.labels, rig.board, replay.Start.Settings);
  rig.host.match = &match;
  match.Run();
  host.Finish();
  EXPECT_EQ(host.Divergence(), "");
  EXPECT_EQ(hashes, r.hashes);
  EXPECT_EQ(asked_at_banner, 1u);
  for (std::size_t k = 0; k < source.asked.size(); ++k) EXPECT_EQ(source.asked[k], k);
}

TEST(Playback, StopEndsTheMatchAtTheNextQuestion) {
  Recording r;
  const TReplay replay = r.Run(Settings(3), BusyScript);
  Rig rig(10, 10);
  TReplaySteps steps(replay);
  TStepHost host(steps, rig.host, rig.arena, rig.labels, rig.board, FakeMaps());
  int rounds = 0;
  rig.host.on_round_over = [&](const TMatch&) {
    if (++rounds == 1) host.Stop();
  };
  host.Begin(replay.Start);
  TMatch match(host, rig.arena, rig.labels, rig.board, replay.Start.Settings);
  rig.host.match = &match;
  match.Run();
  host.Finish();
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(host.Divergence(), "");  // stopped, not diverged
}

}  // namespace
}  // namespace vortelle::record
