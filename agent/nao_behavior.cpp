/*
 * Turns each server message into one string of effector commands. Init has to run before the first
 * Think, since it creates the parser and fills the name tables the perceptors look joints and
 * objects up in. The first Think answers with the registration alone; later ones parse the
 * message, let Perceive update the readings and world model, then let Act write the reply into
 * output_stream. Restart returns a used player to its starting state by way of the three Restart
 * helpers.
 */
#include "agent/nao_behavior.h"

#include <cstdio>
#include <iostream>

#include "behaviour/hfsm.h"
#include "debugdraw/roboviz.h"
#include "motion/head_scan.h"
#include "motion/keyframe_playback.h"
#include "motion/walk_request.h"
#include "walk/walk.h"

std::string myTeamName = "Korvale";

NaoBehavior::NaoBehavior() : NaoBehavior(Tunables()) {}

NaoBehavior::NaoBehavior(const Tunables& tunables, int robot_type)
    : tunables(tunables), robot_type(robot_type) {
  walk_gen = std::make_unique<walk>(tunables.walk, BodyType(robot_type));
  // No distance is requested, so this is a turn by rot_angle (0): the walk stays idle.
  walk_gen->init_walk_rotate(rot_angle, rot_center_x, tunables.motion.turn_step_duration);
  // The copy is taken after the idle turn is set up, so RestartMotionState can restore a ready,
  // idle walk by plain assignment.
  walk_at_start = std::make_unique<const walk>(*walk_gen);
  hfsm_root = std::make_unique<hfsm>(this, false);
  hfsm_root->SetLog();
  SetupLandmarks();
  clearDrawCross();
}

// Defined here because the header only forward-declares walk and hfsm, and unique_ptr needs the
// complete types to delete them.
NaoBehavior::~NaoBehavior() = default;

std::string NaoBehavior::Init(int unum, int llc, int side) {
  player_number = unum;
  llc_player_number = llc;
  // Holds only until a game state names the team's side; ParseGameStateInfo then overwrites it.
  side_number = side;
  NameDrawingSets(unum);
  return Init();
}

std::string NaoBehavior::Init() {
  std::cerr << "calling NaoBehavior::Init\n";
  parser = std::make_shared<sexp::Parser>();
  SetupJointIDMap();
  SetupVisionObjectMap();
  LoadMotions();
  if (robot_type == kPlainBody) return "(scene rsg/agent/nao/nao.rsg)";
  return "(scene rsg/agent/nao/nao_hetero.rsg " + std::to_string(robot_type) + ")";
}

void ResetProcessWideState() {
  ResetKeyframePlayback();
  ResetWalkRequestSequence();
  scan_forced = false;
  scan_freeze_on_ball_cnt = 0;
  // A count left over from the last game would confirm a fall too soon: starting from 3, the third
  // reading in a row beyond the threshold would do it instead of the sixth.
  nb_parse_inc = 0;
}

// Every member that a cycle changes goes back to its initial value here; the tables that Init
// fills (name maps, motions) stay as they are, and the landmarks are those of the field told or
// assumed.
void NaoBehavior::Restart(int unum, int llc, int side) {
  // Init must have run once already, as nothing in this method creates a parser or loads motions.
  ResetProcessWideState();
  player_number = unum;
  llc_player_number = llc;
  side_number = side;
  NameDrawingSets(unum);
  clearDrawCross();
  RestartCycleState();
  RestartWorldModel();
  RestartMotionState();
  hfsm_root->table.restart();
}

void NaoBehavior::RestartCycleState() {
  output_stream.str("");
  output_stream.clear();
  init_sent = false;
  cycle = 0;
  mCounter = 0;
  phase = 1;
  behavior_on = true;
  side_known = false;
  // Cleared together with the message count: an old count of 50 or more would make
  // RegistrationRefused true as soon as the next init is sent.
  unum_given = false;
  messages_since_init = 0;
  hinge_joints.clear();
  universal_joints.clear();
  fallen = fallen_on_back = fallen_on_front = false;
  toe_angle[0] = toe_angle[1] = 0;
  body_reading = balance_reading();
  play_mode = 0;
  server_time = 0;
  for (VisionSense_t& sense : vision_sense) sense.reset();
  robot_views.clear();
  init_pose_done = false;
  rotate_for_search_local_init = rotate_to_ball_local_init = false;
  rotate_to_approach_to_ball_local_init = walk_to_approach_to_ball_local_init = false;
  real_shoot_local_init = align_to_goal_local_init = false;
  goalkeeper_translate_local_init = midfield_translate_local_init = false;
  align_ball_local_init = defend_walk_local_init = false;
  team_place_local_init = false;
}

void NaoBehavior::RestartWorldModel() {
  RestartFieldJudgement();
  for (VisionStatus_t& status : vision_status) status.reset();
  window_slot = 0;
  for (int& id : best_id1) id = 0;
  for (int& id : best_id2) id = 0;
  nb_best_id = 0;
  info_status = InformationStatus_t();
  head_orientation = body_orientation = ball_direction = 0;
  ball_x = ball_y = 0;
  self_x = self_y = self_orientation = 0;
  known_ball_x = known_ball_y = ball_distance = 0;
  ball_distance_calc = 0;
  robots.Clear();
}

void NaoBehavior::RestartMotionState() {
  for (bh_step* motion : {&beam_motion, &stand2_motion, &stand3_motion, &fall_left_side_motion}) {
    motion->current_step = 0;
  }
  for (bh_step& motion : motion_bank) motion.current_step = 0;
  bh_step_nb_pass = 1;
  bh_step_inc = 1;
  *walk_gen = *walk_at_start;
  walk_f = walk_s = rot_angle = 0;
  rot_center_x = tunables.motion.rot_center_x;
  apply_walk_done = true;
  walk_commands.clear();
  // These values repeat the member initialisers in the class; change both together, or a restarted
  // player differs from a new one.
  head_pan_max = 20;
  head_tilt_max = 10;
  head_scan_state = 0;
  head_scan_pause = 0;
  head_scan_swap_ball_unseen = 1;
  last_head_scan_swap_ball_seen = false;
  head_commands.clear();
  for (auto& place : formation_pos) place[0] = place[1] = 0;
  is_goalkeeper = is_striker = is_midfield = false;
  beam_done = false;
  align_side_step = 0;
  for (bh_step& motion : kick_motion) motion.current_step = 0;
  kick_playing = nullptr;
  kick_approaching = false;
}

std::string NaoBehavior::Think(const std::string& message) {
  // The message that triggers the registration is not parsed, so the first one perceived runs as
  // cycle 1.
  if (!init_sent) {
    init_sent = true;
    cycle = 0;
    hfsm_root->Init_behavior();
    char init[128];
    std::snprintf(init, sizeof init, "(init (unum %d)(teamname %s))", player_number,
                  myTeamName.c_str());
    return init;
  }

  ++cycle;
  ++messages_since_init;
  InitVisionSense();
  // A message that does not parse leaves no predicates.
  if (parser) parser->Parse(message, predicates);
  Perceive();
  Act();
  ++mCounter;
  return output_stream.str();
}

void NaoBehavior::Perceive() {
  // ParseFrpInfo adds up the feet, so the sums must start from zero before dispatch, and
  // BodyReading may divide them only after it. With 30 N at y 0.02 and 10 N at y 0.06, cop_x is
  // 1.2 / 40 = 0.03.
  foot_force = foot_moment_x = foot_moment_y = 0;
  for (const sexp::Predicate& predicate : predicates) Dispatch(predicate);
  walk_gen->sense(BodyReading());
  if (phase != 1) InterpreteObjectVision();
}

void NaoBehavior::Act() {
  // str empties the text, while clear only resets the stream's error flags.
  output_stream.str("");
  output_stream.clear();
  output_stream << HeadScan();
  if (behavior_on) hfsm_root->Apply_behavior();
  output_stream << ToeCommands();
  if (TeamPlay()) output_stream << TeamSay();
}

// The first letter decides, and its case matters: HJ goes to the hinge joints, hear to the hearing
// code. GS and GYR share a letter, so the second one separates them.
void NaoBehavior::Dispatch(const sexp::Predicate& predicate) {
  const std::string_view name = predicate.name;
  if (name.empty()) return;
  switch (name[0]) {
    case 'A':
      ParseAccInfo(predicate);
      break;
    case 'F':
      ParseFrpInfo(predicate);
      break;
    case 'G':
      if (name.size() > 1 && name[1] == 'S') ParseGameStateInfo(predicate);
      if (name.size() > 1 && name[1] == 'Y') ParseGyrInfo(predicate);
      break;
    case 'H':
      ParseHingeJointInfo(predicate);
      break;
    case 'S':
      FillVisionSense(predicate);
      if (TeamPlay()) FillRobotViews(predicate);
      break;
    case 'U':
      ParseUniversalJointInfo(predicate);
      break;
    case 'h':
      if (TeamPlay()) {
        HearTeamMate(predicate);
      } else {
        ParseHearInfo(predicate);
      }
      break;
    case 't':
      ParseTimeInfo(predicate);
      break;
    default:
      break;
  }
}
