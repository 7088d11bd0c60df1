// The agent: all of the player's state, and the cycle that turns one server message into one
// answer. Declared once here; each subsystem defines its own members in its own folder:
// perception in agent/, localisation in world/, motions, walk requests, head scan, formation and
// alignment in motion/, the behaviour tree in behaviour/.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/sim_behavior.h"
#include "agent/tunables.h"
#include "agent/vision_ids.h"
#include "motion/bh_step.h"
#include "motion/kick.h"
#include "sexp/predicate.h"
#include "walk/balance.h"
#include "world/field.h"
#include "world/field_judgement.h"
#include "world/robots.h"

class walk;
class hfsm;

class NaoBehavior final : public SimBehavior {
 public:
  // ---- joints --------------------------------------------------------------------------------
  // The 22 hinge joints, named by their perceptor names; the order interleaves left and right.
  // clang-format off
  enum JointID {
    hj1 = 0, hj2,
    llj1, rlj1, llj2, rlj2, llj3, rlj3, llj4, rlj4, llj5, rlj5, llj6, rlj6,
    laj1, raj1, laj2, raj2, laj3, raj3, laj4, raj4,
    JOINT_COUNT
  };
  // clang-format on

  struct HingeJointSense {
    float angle = 0;  // degrees, as reported
    float rate = 0;   // not read
  };
  struct UniversalJointSense {
    float angle1 = 0, angle2 = 0;
    float rate1 = 0, rate2 = 0;
  };

  // ---- vision --------------------------------------------------------------------------------
  struct VisionSense_t {
    bool seen = false;  // reported in the current cycle
    float dist = 0;     // distance from the camera
    float theta = 0;    // vertical angle, degrees
    float phi = 0;      // horizontal angle, degrees, positive to the left
    void reset() { *this = VisionSense_t(); }
  };

  // ---- world model ---------------------------------------------------------------------------
  // Five-cycle window of one object's observations, on the ground, relative to the camera.
  struct VisionStatus_t {
    float win_x[5] = {0, 0, 0, 0, 0};
    float win_y[5] = {0, 0, 0, 0, 0};
    bool win_valid[5] = {false, false, false, false, false};
    float sum_x = 0;
    float sum_y = 0;
    int nb_valid = 0;
    void reset() { *this = VisionStatus_t(); }
  };
  struct InformationStatus_t {
    int fix_cycle = -1;  // cycle of the last position fix, -1 before any
    float fix_x = 0;
    float fix_y = 0;
  };

  NaoBehavior();
  // With tunable constants other than the defaults (a params file's), and the body: the plain
  // one (kPlainBody), or one of the server's robot types 0 to 4.
  explicit NaoBehavior(const Tunables& tunables, int robot_type = kPlainBody);
  ~NaoBehavior();
  NaoBehavior(const NaoBehavior&) = delete;
  NaoBehavior& operator=(const NaoBehavior&) = delete;

  // ---- the cycle (agent/nao_behavior.cpp) ----------------------------------------------------
  std::string Init(int unum, int llc, int side);
  std::string Init() override;
  std::string Think(const std::string& message) override;
  // Two steps of every cycle after the first, public so that a benchmark can time them apart.
  // Perceive: the perceptors read this cycle's `predicates`, then the world model is updated
  // unless the player is being placed. Act: the head scan and the behaviour tree write the
  // answer into output_stream.
  void Perceive();
  void Act();
  // Back to the state Init(unum, llc, side) leaves, without reading or writing a file, so that
  // one process can play many short games (the fuzzer does). The loaded motions stay, the shoot
  // set among them (it loads once per process); every motion is rewound, every machine of the
  // behaviour tree restarts, the walk generator returns to its state after construction, and the
  // process-wide state (ResetProcessWideState) starts over.
  void Restart(int unum, int llc, int side);

  // message handling
  std::shared_ptr<sexp::Parser> parser;  // empty until Init
  sexp::PredicateList predicates;        // this cycle's parse result, reused across cycles
  std::stringstream output_stream;       // the cycle's effector commands

  // cycle bookkeeping
  bool init_sent = false;
  int cycle = 0;
  int mCounter = 0;
  int phase = 1;  // 1 being placed, 2 settled, 3 playing
  bool behavior_on = true;

  // tunable constants, read by the layer each group belongs to
  const Tunables tunables;

  // identity
  static constexpr int kPlainBody = -1;
  const int robot_type;  // kPlainBody or 0 to 4
  int player_number = 0;
  int llc_player_number = 0;
  int side_number = 0;  // 0 plays from the left, any other value from the right
  bool side_known = false;

  // ---- registration (agent/game_state_perceptor.cpp) -----------------------------------------
  // True once the messages after the init have gone on long enough without a uniform number:
  // the server kept the robot but refused it a place in the team.
  bool RegistrationRefused() const;
  // The one line that says so, with the likely cause and what to do.
  std::string RefusalLine() const;

  bool unum_given = false;  // a game state named the player's uniform number
  int messages_since_init = 0;

  // ---- joints and body (agent/joints.cpp, agent/body_perceptors.cpp) -------------------------
  void SetupJointIDMap();
  double GetJointAngleDeg(JointID id);
  double GetJointAngleRad(JointID id);

  std::map<std::string, JointID, std::less<>> joint_id_map;
  std::map<JointID, HingeJointSense> hinge_joints;
  std::map<JointID, UniversalJointSense> universal_joints;

  void ParseHingeJointInfo(const sexp::Predicate& predicate);
  void ParseUniversalJointInfo(const sexp::Predicate& predicate);
  void ParseGyrInfo(const sexp::Predicate& predicate);
  void ParseAccInfo(const sexp::Predicate& predicate);
  void ParseFrpInfo(const sexp::Predicate& predicate);

  bool fallen = false;
  bool fallen_on_back = false;
  bool fallen_on_front = false;

  // This cycle's gyroscope, accelerometer and foot pressure in the walk's axes, for its balance
  // feedback; the pressure sums start again with every message.
  balance_reading BodyReading() const;
  balance_reading body_reading;
  double foot_force = 0;                        // vertical force of the feet on the ground, N
  double foot_moment_x = 0, foot_moment_y = 0;  // that force times its centre's offset, N m

  // The toe joints of a body that has them (llj7, rlj7) are held flat: this cycle's commands,
  // empty for a body without toes.
  std::string ToeCommands() const;
  float toe_angle[2] = {0, 0};  // left, right; degrees as reported

  // ---- game state and hearing (agent/game_state_perceptor.cpp) -------------------------------
  void ParseGameStateInfo(const sexp::Predicate& predicate);
  void ParseHearInfo(const sexp::Predicate& predicate);
  void ParseTimeInfo(const sexp::Predicate& predicate);

  int play_mode = 0;       // 0 none yet, 1 BeforeKickOff ... 7 Goal_Right
  double server_time = 0;  // the server's clock, which all robots share

  // ---- vision (agent/vision_perceptor.cpp) ---------------------------------------------------
  void SetupVisionObjectMap();
  void InitVisionSense();
  void FillVisionSense(const sexp::Predicate& see);

  std::map<std::string, int, std::less<>> vision_object_map;
  VisionSense_t vision_sense[VO_MAX_SIZE];

  // The robots of this cycle's view (with team play on): team, number and the parts reported.
  enum RobotPart { kHead, kRightLowerArm, kLeftLowerArm, kRightFoot, kLeftFoot, kRobotParts };
  struct RobotView {
    std::string team;
    int number = 0;
    VisionSense_t parts[kRobotParts];
  };
  void FillRobotViews(const sexp::Predicate& see);
  std::vector<RobotView> robot_views;

  // ---- the field and the own side (world/landmarks.cpp) -------------------------------------
  // The field the player was told of (--field): the landmark table and every position of the
  // rules follow it, and it holds whatever the landmarks show.
  void SetField(const FieldSize& size);
  // The field the player plays on when told of none, until the landmarks show the other known
  // field: then it plays on that one.
  void AssumeField(const FieldSize& size);
  // 1 for a team that plays from the left, -1 from the right: positions in the team's own frame
  // (own goal at negative x, as beams and the formation are given) are field positions times it.
  float OwnSideSign() const { return side_number == 0 ? 1.0f : -1.0f; }
  // A field heading in the team's own frame (0 faces the opponents' goal).
  float OwnFrameHeading(float heading) const;
  // This cycle's view, taken while standing, towards the judgement of the field. Once several
  // views agree on another field: an assumed field gives way to the known one they fit; a told
  // one holds, with a warning that names the field to give. Said once, in one line.
  void CheckFieldSize();
  // Plays on `shown` from now on: the landmarks at once, the formation place from the next beam.
  void TakeShownField(const FieldSize& shown);
  // Back to the field told or assumed, its judgement not begun (for Restart).
  void RestartFieldJudgement();

  FieldSize field;
  bool field_told = true;  // false: assumed, and the landmarks may change it
  FieldJudgement field_judgement;

  // ---- world model (world/) ------------------------------------------------------------------
  void SetupLandmarks();  // fills landmark_xy
  void InterpreteObjectVision();
  void ObjectVisionToStatus(int id);
  void Localize(int idA, float xA, float yA, int idB, float xB, float yB);
  void LocalizeBall();
  float get_ball_distance();

  VisionStatus_t vision_status[VO_MAX_SIZE];
  int window_slot = 0;
  float landmark_xy[VO_MAX_SIZE][2] = {};
  int best_id1[VO_MAX_SIZE] = {};
  int best_id2[VO_MAX_SIZE] = {};
  int nb_best_id = 0;
  InformationStatus_t info_status;
  float head_orientation = 0;
  float body_orientation = 0;
  float ball_direction = 0;
  float ball_x = 0;
  float ball_y = 0;
  // copies made at a fix, read by the behaviours
  float self_x = 0;
  float self_y = 0;
  float self_orientation = 0;
  float known_ball_x = 0;
  float known_ball_y = 0;
  float ball_distance = 0;
  double ball_distance_calc = 0;

  // ---- the other robots (world/other_robots.cpp) --------------------------------------------
  // Team play (a params file's switch): the robots in view are tracked, team-mates say where
  // they are and hear each other, and the behaviour sends one robot to the ball.
  bool TeamPlay() const { return tunables.behaviour.team_play != 0; }
  // This cycle's robot views onto the field, from the last fix and the head's heading.
  void LocateRobots();
  // A heard message: a team-mate's report is kept; anything else is dropped without a word.
  void HearTeamMate(const sexp::Predicate& hear);
  // What this robot would say of itself now, and the say command of this cycle (empty when it
  // is not its turn).
  TeamReport OwnReport() const;
  std::string TeamSay() const;

  RobotTracker robots;

  // ---- keyframe motions (motion/) ------------------------------------------------------------
  void LoadMotions();  // the start-up loading order of Init
  void ClearAllEffector(std::ostream& out);
  bool LoadDataCustom();
  bool LoadDataCustomAcc();

  // Where the folders data2/, dataCustom/ and dataCustomAcc/ are read from: empty for the
  // working directory, otherwise a path ending in '/'. The walk start pose is always written
  // and read in the working directory.
  std::string motion_dir;
  bh_step beam_motion;
  bh_step stand2_motion;
  bh_step stand3_motion;
  bh_step motion_bank[49];
  bh_step fall_left_side_motion;
  int bh_step_nb_pass = 1;  // sequential playback advances every bh_step_nb_pass + 1 calls
  int bh_step_inc = 1;      // steps of one advance

  // ---- the kick (motion/kick.cpp) ------------------------------------------------------------
  // Where the last report of the ball puts it from each foot (the feet from the sensed leg
  // joints), and the walk to its spot by the kicking foot.
  KickPlacement KickPlacementNow(const KickSpot& spot);
  // Starts the kick of `foot` from its first step; PlayKick then plays it one cycle a call and
  // returns false once it has ended.
  void StartKick(KickFoot foot);
  bool PlayKick();

  bh_step kick_motion[2];  // by KickFoot; loaded only when the kick is on
  bh_step* kick_playing = nullptr;
  bool kick_approaching = false;  // the kick's first step is still being approached

  // ---- walking (motion/walk_request.cpp) -----------------------------------------------------
  void init_apply(float f, float s, float rot_angle);
  // The text stays valid until the next call.
  const std::string& apply_walk(float step_time, float unused);
  bool walk_is_active();
  bool check_walk();
  // Appends the two shoulder commands of the walk's arm swing.
  void AppendArmSwingCommands(std::string& out);

  std::unique_ptr<walk> walk_gen;             // the walk generator, created by the constructor
  std::unique_ptr<const walk> walk_at_start;  // its state after construction, for Restart
  double walk_f = 0;
  double walk_s = 0;
  double rot_angle = 0;
  double rot_center_x = tunables.motion.rot_center_x;
  bool apply_walk_done = true;
  std::string walk_commands;  // the text apply_walk returns

  // ---- head scan (motion/head_scan.cpp) ------------------------------------------------------
  // The two head commands of this cycle; the text stays valid until the next call.
  const std::string& HeadScan();

  double head_pan_max = 20;
  double head_tilt_max = 10;
  int head_scan_state = 0;
  int head_scan_pause = 0;
  int head_scan_swap_ball_unseen = 1;
  bool last_head_scan_swap_ball_seen = false;
  std::string head_commands;  // the text HeadScan returns

  // ---- formation and beaming (motion/formation.cpp) ------------------------------------------
  void InitialBeamPosition(std::ostream& out);
  void _3_2_3_formation();

  float formation_pos[11][2] = {};
  bool is_goalkeeper = false;
  bool is_striker = false;
  bool is_midfield = false;
  bool beam_done = false;

  // ---- ball alignment (motion/alignment.cpp) -------------------------------------------------
  float GetAlignBallAngle_Rel();
  bool IsAlignForRotateAndShoot();

  float align_side_step = 0;

  // ---- debug drawing (debugdraw/) -----------------------------------------------------------
  void DrawBeliefs();  // the world-model drawings, each behind its switch

  // ---- behaviour flags (behaviour/) ----------------------------------------------------------
  std::unique_ptr<hfsm> hfsm_root;  // the root of the behaviour tree
  bool init_pose_done = false;
  bool rotate_for_search_local_init = false;
  bool rotate_to_ball_local_init = false;
  bool rotate_to_approach_to_ball_local_init = false;
  bool walk_to_approach_to_ball_local_init = false;
  bool real_shoot_local_init = false;
  bool align_to_goal_local_init = false;
  bool goalkeeper_translate_local_init = false;
  bool midfield_translate_local_init = false;
  bool align_ball_local_init = false;
  bool defend_walk_local_init = false;
  bool place_for_kick_local_init = false;
  bool kick_local_init = false;
  bool team_place_local_init = false;

 private:
  void Dispatch(const sexp::Predicate& predicate);
  void RestartCycleState();
  void RestartWorldModel();
  void RestartMotionState();
  bool ReportedJoint(const sexp::Predicate::Iterator& it, JointID& id) const;
};

// The team name sent at registration.
extern std::string myTeamName;

// Consecutive accelerometer readings beyond the fall threshold while no fall is confirmed
// (ParseAccInfo); one count for the process.
extern int nb_parse_inc;

// The process-wide state of the cycle back to its start: keyframe playback, the walk request in
// progress, the head scan and the fall count.
void ResetProcessWideState();
