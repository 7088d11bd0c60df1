/*
 * Picks the shot; a goal exactly at kick_range still counts as within range.
 */
#include "behaviour/shot_choice.h"

Shot ChooseShot(bool kick_on, double goal_distance, double kick_range) {
  return kick_on && goal_distance <= kick_range ? Shot::kick : Shot::dribble;
}
