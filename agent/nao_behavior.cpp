#include "agent/nao_behavior.h"

#include <cstdio>
#include <iostream>

std::string myTeamName = "Korvale";

NaoBehavior::NaoBehavior() {
  // WIRING(walk): create walk_gen and give it its initial request.
  // WIRING(behaviour): create hfsm_root and call its SetLog().
  // WIRING(world): SetupLandmarks(); WIRING(debugdraw): clearDrawCross();
}

NaoBehavior::~NaoBehavior() = default;

std::string NaoBehavior::Init(int unum, int llc, int side) {
  player_number = unum;
  llc_player_number = llc;
  side_number = side;
  // WIRING(debugdraw): NameDrawingSets(unum);
  return Init();
}

std::string NaoBehavior::Init() {
  std::cerr << "calling NaoBehavior::Init\n";
  parser = std::make_shared<sexp::Parser>();
  SetupJointIDMap();
  SetupVisionObjectMap();
  // WIRING(motion): LoadMotions();
  return "(scene rsg/agent/nao/nao.rsg)";
}

std::string NaoBehavior::Think(const std::string& message) {
  if (!init_sent) {
    init_sent = true;
    cycle = 0;
    // WIRING(behaviour): hfsm_root->Init_behavior();
    char init[128];
    std::snprintf(init, sizeof init, "(init (unum %d)(teamname %s))", player_number,
                  myTeamName.c_str());
    return init;
  }

  ++cycle;
  InitVisionSense();
  if (parser && parser->Parse(message, predicates)) {
    for (const sexp::Predicate& predicate : predicates) Dispatch(predicate);
  }
  // WIRING(world): if (phase != 1) InterpreteObjectVision();
  output_stream.str("");
  output_stream.clear();
  // WIRING(motion): output_stream << HeadScan();
  // WIRING(behaviour): if (behavior_on) hfsm_root->Apply_behavior();
  ++mCounter;
  return output_stream.str();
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
