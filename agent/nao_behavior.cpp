#include "agent/nao_behavior.h"

#include <cstdio>
#include <iostream>

#include "behaviour/hfsm.h"
#include "debugdraw/roboviz.h"
#include "walk/walk.h"

std::string myTeamName = "Korvale";

NaoBehavior::NaoBehavior() {
  walk_gen = std::make_unique<walk>();
  // No distance is requested, so this is a turn by rot_angle (0): the walk stays idle.
  walk_gen->init_walk_rotate(rot_angle, rot_center_x, 0.18);
  hfsm_root = std::make_unique<hfsm>(this, false);
  hfsm_root->SetLog();
  SetupLandmarks();
  clearDrawCross();
}

NaoBehavior::~NaoBehavior() = default;

std::string NaoBehavior::Init(int unum, int llc, int side) {
  player_number = unum;
  llc_player_number = llc;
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
  return "(scene rsg/agent/nao/nao.rsg)";
}

std::string NaoBehavior::Think(const std::string& message) {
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
  InitVisionSense();
  // A message that does not parse leaves no predicates.
  if (parser) parser->Parse(message, predicates);
  Perceive();
  Act();
  ++mCounter;
  return output_stream.str();
}

void NaoBehavior::Perceive() {
  for (const sexp::Predicate& predicate : predicates) Dispatch(predicate);
  if (phase != 1) InterpreteObjectVision();
}

void NaoBehavior::Act() {
  output_stream.str("");
  output_stream.clear();
  output_stream << HeadScan();
  if (behavior_on) hfsm_root->Apply_behavior();
}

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
      break;
    case 'U':
      ParseUniversalJointInfo(predicate);
      break;
    case 'h':
      ParseHearInfo(predicate);
      break;
    default:
      break;
  }
}
