/*
 * Plain state of one rider and its one bullet, changed in place as the match runs.
 */
#pragma once

namespace vortelle {

struct TBulletState {
  char Heading = 0;
  int X = 0;
  int Y = 0;
  int StepCount = 0;
  int Cooldown = 0;
};

struct TRiderState {
  int X = 0;
  int Y = 0;
  int Crashed = 0;
  float Score = 0.0f;
  int FireRequest = 0;
  TBulletState Bullet;
};

}  // namespace vortelle
