#include "walk/body_types.h"

namespace {

// Hip to knee is the thigh's offset below the hip plus 0.08 to the knee; knee to ankle is 0.045
// plus the ankle's offset below the shank centre: the server's robot-type table in those terms.
constexpr leg_geometry kPlainLegs;
constexpr leg_geometry kLongLegs{HipOffsetY, HipOffsetZ, 0.13832, 0.11832, FootHeight};
constexpr leg_geometry kLongWideLegs{0.072954143, HipOffsetZ, 0.147868424, 0.127868424, FootHeight};
constexpr double kSpeed = 6.1395;

// Bodies with the same legs share their stand file: its contents would be the same.
const body_type kBodyTypes[kBodyTypeCount] = {
    {kPlainLegs, kSpeed, kSpeed, 0, "dataWalk/stand3.dat"},
    {kLongLegs, kSpeed, kSpeed, 0, "dataWalk/stand3-long.dat"},
    {kPlainLegs, 8.80667, 3.47234, 0, "dataWalk/stand3.dat"},
    {kLongWideLegs, kSpeed, kSpeed, 0, "dataWalk/stand3-long-wide.dat"},
    {kPlainLegs, kSpeed, kSpeed, 0.035517656, "dataWalk/stand3.dat"},
};

}  // namespace

const body_type& BodyType(int type) {
  return kBodyTypes[type >= 0 && type < kBodyTypeCount ? type : 0];
}
