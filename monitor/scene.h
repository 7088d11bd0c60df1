// Ground truth from the simulation server's monitor stream.
//
// A full frame "(header)(RSG 0 1)(graph)" gives the environment, the game state and the whole
// scene graph; an update frame "(header)(RDS 0 1)(graph)" repeats the graph in the same shape,
// where only nodes that moved carry a new local transform (SLT, 4x4 column-major). Robots and
// the ball are found by the meshes beneath their nodes; their poses compose the transforms from
// the root.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Environment {
  double field_length = 0;
  double field_width = 0;
  std::optional<double> goal_width;
  std::vector<std::string> play_modes;
};

enum class Team { kLeft, kRight, kUnknown };

struct Robot {
  Team team = Team::kUnknown;
  int unum = 0;  // 0 when no number material was found
  Vec3 torso;
  double heading_deg = 0;  // forward axis in the field plane: 0 along +x, counter-clockwise
  double tilt_deg = 0;     // the torso's up axis from vertical: 0 upright, 90 lying
};

struct GameState {
  double time = 0;
  int half = 0;
  int play_mode = -1;  // index into Environment::play_modes, -1 before any
  int score_left = 0;
  int score_right = 0;
  std::string team_left;
  std::string team_right;
};

using Transform = std::array<double, 16>;  // column-major, translation in 12..14

class Scene {
 public:
  // Applies one frame. On failure returns false with the reason in `error` and leaves every
  // part of the state as it was.
  bool Apply(std::string_view frame, std::string& error);

  // True once a full frame has been applied.
  bool has_graph() const { return !nodes_.empty(); }
  const Environment& environment() const { return environment_; }
  const GameState& game() const { return game_; }
  // The play mode's name; empty while unknown.
  std::string play_mode_name() const;
  const std::optional<Vec3>& ball() const { return ball_; }
  // Ordered by team (left first), then uniform number.
  const std::vector<Robot>& robots() const { return robots_; }

 private:
  struct GraphNode {
    int parent = -1;
    int depth = 0;  // 1 for the children of the root
    int children = 0;
    Transform local;
    std::string mesh;                    // the loaded model of a mesh node
    std::vector<std::string> materials;  // its materials
  };

  void Derive();

  Environment environment_;
  GameState game_;
  std::vector<GraphNode> nodes_;  // in the stream's order (parents before children)
  std::optional<Vec3> ball_;
  std::vector<Robot> robots_;
};

}  // namespace monitor
