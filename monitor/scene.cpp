/*
 * Reads monitor frames, each a header, a graph kind and a scene graph, and keeps the state they
 * add up to. Scene::Apply parses a frame into local copies, checks them and only then commits, so
 * a refused frame leaves the scene as it was. An RSG frame replaces the node list, while an RDS
 * frame only changes transforms of nodes matched by index, so it needs a full scene first. Derive
 * then multiplies the transforms down the tree and works out the ball and the robots afresh. All
 * of this relies on nodes being stored depth first, parents before children.
 */
#include "monitor/scene.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sexp/predicate.h"

namespace monitor {
namespace {

using sexp::Predicate;

constexpr double kPi = 3.14159265358979323846;
// Transforms are stored column by column: element column * 4 + row, with the translation in 12, 13
// and 14.
constexpr Transform kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One node as a frame states it: its place in the graph and what it says about itself.
struct ReadNode {
  // Index into the same node vector, or -1 for a top-level node.
  int parent = -1;
  int depth = 0;
  int children = 0;
  // Empty when the frame states no SLT: a full scene then takes the identity, an update keeps the
  // node's last transform.
  std::optional<Transform> transform;
  std::string mesh;
  std::vector<std::string> materials;
};

// The iterator is a copy, so the caller's stays on the list. Anything but a list gives an empty
// name.
std::string_view NameOf(Predicate::Iterator list) {
  return DescentList(list) ? list.atom() : std::string_view();
}

std::vector<std::string> AtomsFrom(Predicate::Iterator it) {
  std::vector<std::string> atoms;
  for (; !it.at_end(); ++it) {
    if (it.is_atom()) atoms.emplace_back(it.atom());
  }
  return atoms;
}

// Succeeds only if the list ends right after the last number: 15 or 17 values are refused. A
// failure can leave transform partly overwritten.
bool ReadTransform(Predicate::Iterator it, Transform& transform) {
  for (double& value : transform) {
    if (!sexp::AdvanceValue(it, value)) return false;
  }
  return it.at_end();
}

// Reads the node list at `list` and, depth first, the nodes beneath it. The parser bounds the
// nesting, so the recursion is bounded too.
bool ReadNodeTree(Predicate::Iterator list, int parent, int depth, std::vector<ReadNode>& out,
                  std::string& error) {
  Predicate::Iterator it = list;
  DescentList(it);
  if (it.atom() != "nd") {
    error = "a scene node that does not start with nd";
    return false;
  }
  // An index, not a reference: the recursion below appends to out, which may move its elements.
  // Appending the node before its children also puts every parent ahead of them.
  const int index = static_cast<int>(out.size());
  out.push_back({parent, depth, 0, std::nullopt, {}, {}});
  for (++it; !it.at_end(); ++it) {
    if (!it.is_list()) continue;  // the node's type name
    const std::string_view name = NameOf(it);
    Predicate::Iterator values = it;
    DescentList(values);
    ++values;
    if (name == "nd") {
      // Counts direct children only; Apply compares this count when it matches an update to the
      // full scene.
      ++out[index].children;
      if (!ReadNodeTree(it, index, depth + 1, out, error)) return false;
    } else if (name == "SLT") {
      Transform transform;
      if (!ReadTransform(values, transform)) {
        error = "an SLT that is not 16 numbers";
        return false;
      }
      out[index].transform = transform;
    } else if (name == "load") {
      out[index].mesh = std::string(values.atom());
    } else if (name == "resetMaterials" || name == "sMat") {
      // A later material list on the same node replaces the earlier one.
      out[index].materials = AtomsFrom(values);
    }
  }
  return true;
}

bool ReadGraph(Predicate::Iterator graph, std::vector<ReadNode>& out, std::string& error) {
  if (!DescentList(graph)) {
    error = "the scene graph is not a list";
    return false;
  }
  for (; !graph.at_end(); ++graph) {
    if (!graph.is_list() || !ReadNodeTree(graph, -1, 1, out, error)) {
      // ReadNodeTree sets its own message, so an error still empty means the item was not a list.
      // This needs error to be empty on entry, which Apply sees to.
      if (error.empty()) error = "a scene node that is not a list";
      return false;
    }
  }
  return true;
}

// Takes exactly one value and writes it only on success, so a bad item leaves value alone.
template <class T>
bool ReadHeaderValue(Predicate::Iterator values, T& value) {
  T read;
  if (!sexp::GetValue(values, read)) return false;
  ++values;
  if (!values.at_end()) return false;
  value = read;
  return true;
}

// Merges the header's items into `environment` and `game`; unknown items are skipped.
bool ReadHeader(Predicate::Iterator header, Environment& environment, GameState& game,
                std::string& error) {
  DescentList(header);
  for (; !header.at_end(); ++header) {
    const std::string_view name = NameOf(header);
    if (!header.is_list() || name.empty()) {
      error = "a header item that is not a named list";
      return false;
    }
    Predicate::Iterator values = header;
    DescentList(values);
    ++values;
    bool ok = true;
    // Items absent from the header keep the values the caller passed in, which are those of the
    // previous frame.
    if (name == "FieldLength") {
      ok = ReadHeaderValue(values, environment.field_length);
    } else if (name == "FieldWidth") {
      ok = ReadHeaderValue(values, environment.field_width);
    } else if (name == "GoalWidth") {
      double width = 0;
      ok = ReadHeaderValue(values, width);
      if (ok) environment.goal_width = width;
    } else if (name == "play_modes") {
      environment.play_modes = AtomsFrom(values);
    } else if (name == "time") {
      ok = ReadHeaderValue(values, game.time);
    } else if (name == "half") {
      ok = ReadHeaderValue(values, game.half);
    } else if (name == "play_mode") {
      ok = ReadHeaderValue(values, game.play_mode) && game.play_mode >= 0;
    } else if (name == "score_left") {
      ok = ReadHeaderValue(values, game.score_left);
    } else if (name == "score_right") {
      ok = ReadHeaderValue(values, game.score_right);
    } else if (name == "team_left") {
      ok = ReadHeaderValue(values, game.team_left);
    } else if (name == "team_right") {
      ok = ReadHeaderValue(values, game.team_right);
    }
    if (!ok) {
      error = "a bad value for " + std::string(name);
      return false;
    }
  }
  // Checked after the loop because play_mode may stand before play_modes in the header. It also
  // catches a mode kept from an earlier frame when a new list of names is too short for it.
  if (game.play_mode >= static_cast<int>(environment.play_modes.size())) {
    error = "a play mode beyond the play mode names";
    return false;
  }
  return true;
}

// The matrix product a * b: b applies first, then a, so a is the parent's transform. With pure
// translations (1, 0, 0) and (0, 2, 0), elements 12 to 14 become 1, 2, 0.
Transform Compose(const Transform& a, const Transform& b) {
  Transform out{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

double Degrees(double radians) {
  return radians * 180.0 / kPi;
}

// "matNum7" gives 7. A name with no digits, more than three or other characters is passed over and
// the search goes on; without a match the number is 0. The limit of three digits also keeps
// std::stoi in range.
int NumberFromMaterials(const std::vector<std::string>& materials) {
  constexpr std::string_view kPrefix = "matNum";
  for (const std::string& material : materials) {
    if (material.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const std::string digits = material.substr(kPrefix.size());
    if (digits.empty() || digits.size() > 3) continue;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    return std::stoi(digits);
  }
  return 0;
}

Team TeamFromMaterials(const std::vector<std::string>& materials) {
  for (const std::string& material : materials) {
    if (material == "matLeft") return Team::kLeft;
    if (material == "matRight") return Team::kRight;
  }
  return Team::kUnknown;
}

}  // namespace

bool Scene::Apply(std::string_view frame, std::string& error) {
  error.clear();
  // The frame's parts are unnamed lists; wrapped, they become the parameters of one predicate.
  sexp::PredicateList parsed;
  std::string wrapped = "(frame ";
  wrapped.append(frame);
  wrapped += ')';
  // Exactly one predicate may result: a frame such as ") (x" would close the wrapper early and
  // yield two.
  if (!sexp::Parser().Parse(wrapped, parsed) || parsed.size() != 1) {
    error = "not a well-formed S-expression";
    return false;
  }
  Predicate::Iterator header = parsed.begin()->begin();
  Predicate::Iterator kind = header;
  ++kind;
  Predicate::Iterator graph = kind;
  ++graph;
  Predicate::Iterator rest = graph;
  ++rest;
  if (!header.is_list() || !kind.is_list() || !graph.is_list() || !rest.at_end()) {
    error = "not a header, a graph kind and a graph";
    return false;
  }
  const std::string_view kind_name = NameOf(kind);
  const bool full = kind_name == "RSG";
  if (!full && kind_name != "RDS") {
    error = "a graph kind other than RSG or RDS";
    return false;
  }
  if (!full && !has_graph()) {
    error = "an update before any full scene";
    return false;
  }

  // Work on copies, so that every failure below can return without undoing anything.
  Environment environment = environment_;
  GameState game = game_;
  std::vector<ReadNode> read;
  if (!ReadHeader(header, environment, game, error) || !ReadGraph(graph, read, error)) {
    return false;
  }
  if (!full) {
    bool same_shape = read.size() == nodes_.size();
    for (size_t i = 0; same_shape && i < read.size(); ++i) {
      // The size check comes first and ends the loop at once, which keeps nodes_[i] in range.
      // Parent and child count must agree node by node, since updates are matched by position
      // alone.
      same_shape = read[i].parent == nodes_[i].parent && read[i].children == nodes_[i].children;
    }
    if (!same_shape) {
      error = "an update whose graph differs from the full scene";
      return false;
    }
  }

  environment_ = std::move(environment);
  game_ = std::move(game);
  if (full) nodes_.clear();
  for (size_t i = 0; i < read.size(); ++i) {
    if (full) {
      nodes_.push_back({read[i].parent, read[i].depth, read[i].children,
                        read[i].transform.value_or(kIdentity), std::move(read[i].mesh),
                        std::move(read[i].materials)});
    } else if (read[i].transform) {
      // An update's meshes and materials are ignored; those of the full scene stay in force.
      nodes_[i].local = *read[i].transform;
    }
  }
  Derive();
  return true;
}

std::string Scene::play_mode_name() const {
  const auto& names = environment_.play_modes;
  // Gives an empty name instead of indexing outside the list.
  if (game_.play_mode < 0 || game_.play_mode >= static_cast<int>(names.size())) return {};
  return names[game_.play_mode];
}

void Scene::Derive() {
  std::vector<Transform> world(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const int parent = nodes_[i].parent;
    // Parents come earlier in nodes_, so world[parent] is already computed and one pass is enough.
    world[i] = parent < 0 ? nodes_[i].local : Compose(world[parent], nodes_[i].local);
  }
  // A mesh's body is its ancestor at a given depth: the ball is a child of the root, a robot's
  // bodies are children of the robot's node.
  auto ancestor_at = [this](int index, int depth) {
    while (nodes_[index].depth > depth) index = nodes_[index].parent;
    // From depth 3, a target depth of 1 climbs two parents. A node already at or above the target
    // is returned itself.
    return index;
  };
  // Cleared first, so a ball or robot gone from a new full scene does not linger.
  ball_.reset();
  robots_.clear();
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const GraphNode& node = nodes_[i];
    if (node.mesh == "models/soccerball.obj") {
      const Transform& m = world[ancestor_at(static_cast<int>(i), 1)];
      ball_ = Vec3{m[12], m[13], m[14]};
    } else if (node.mesh.compare(0, 14, "models/naobody") == 0) {
      const Transform& m = world[ancestor_at(static_cast<int>(i), 2)];
      Robot robot;
      robot.team = TeamFromMaterials(node.materials);
      robot.unum = NumberFromMaterials(node.materials);
      robot.torso = {m[12], m[13], m[14]};
      // The torso's local +y points forward, +z up.
      robot.heading_deg = Degrees(std::atan2(m[5], m[4]));
      // atan2 keeps small tilts exact where acos of a rounded cosine would not.
      robot.tilt_deg = Degrees(std::atan2(std::hypot(m[8], m[9]), m[10]));
      robots_.push_back(robot);
    }
  }
  // Orders robots by team, then number, whatever their place in the graph. Robots equal in both,
  // such as several without a number, keep their graph order.
  std::stable_sort(robots_.begin(), robots_.end(), [](const Robot& a, const Robot& b) {
    return std::make_tuple(a.team, a.unum) < std::make_tuple(b.team, b.unum);
  });
}

}  // namespace monitor
