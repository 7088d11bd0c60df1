// The kick: where the ball lies relative to each foot, the step that puts the support foot
// beside it, and the kick motions' quicker playback.
#pragma once

// A point on the ground plane of the torso frame: metres, x forward, y to the left.
struct GroundOffset {
  double x = 0;
  double y = 0;
};

enum class KickFoot { left = 0, right = 1 };

// Where the ball should lie from the kicking foot's sole point: `ahead` of it, and `inside` of
// its centre line towards the support foot; the placement counts as done within the
// tolerances.
struct KickSpot {
  double ahead;
  double inside;
  double tolerance_ahead;
  double tolerance_side;
};

// The foot to kick with and the walk that brings the ball nearer its spot: sideways while it
// lies off to a side, else forward or back; zero when `ready`.
struct KickPlacement {
  KickFoot foot = KickFoot::right;
  double forward = 0;
  double sideways = 0;
  bool ready = false;
};

// The foot whose spot needs the smaller side step (the right one on a tie), and how far off
// its spot the ball lies. `ball_from_left` and `ball_from_right`: the ball's centre from each
// sole point.
KickPlacement PlaceForKick(GroundOffset ball_from_left, GroundOffset ball_from_right,
                           const KickSpot& spot);

// The ball's centre in the torso frame, from the camera's report of it (metres, degrees to the
// left, degrees up) and the head's yaw and pitch (degrees, as the joints report them).
GroundOffset BallFromTorso(double distance, double horizontal, double vertical, double head_yaw,
                           double head_pitch);
