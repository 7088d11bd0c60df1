// Closed-form direct and inverse geometric models of the two six-joint Nao legs.
// Torso frame: x forward, y left, z up; metres and radians. A leg pose is six angles in the
// order hip yaw-pitch, hip roll, hip pitch, knee pitch, ankle pitch, ankle roll; a bent knee is
// positive, a thigh swung forward has a negative hip pitch.
#pragma once

#include "walk/cmat.h"

inline constexpr double HipOffsetY = 0.055;  // hip joint off the torso centre line
inline constexpr double HipOffsetZ = 0.115;  // torso origin above the hip joints
inline constexpr double Lf = 0.12;           // thigh, hip to knee
inline constexpr double Lt = 0.1;            // tibia, knee to ankle
inline constexpr double FootHeight = 0.05;   // ankle joint above the sole point

// The dimensions of one body's legs; the defaults are the plain body's, above.
struct leg_geometry {
  double hip_offset_y = HipOffsetY;
  double hip_offset_z = HipOffsetZ;
  double thigh = Lf;
  double tibia = Lt;
  double foot_height = FootHeight;

  double stretched_length() const { return thigh + tibia + foot_height; }
};

// Sole position and orientation (columns: foot axes in the torso frame) to leg angles.
// Returns 1 on success; -1 or -2 passed on from the ankle-roll equation, -3 out of reach,
// -4 hip singularity. Joints not computed are left at 0.
int nao_inverse_geometric_model_left_leg(Vector_<double> p, Matrix_<double> R, double* theta);
int nao_inverse_geometric_model_right_leg(Vector_<double> p, Matrix_<double> R, double* theta);

// Leg angles to sole position and orientation. Always returns 1.
int nao_direct_geometric_model_left_leg(const double* theta, Vector_<double>& p,
                                        Matrix_<double>& R);
int nao_direct_geometric_model_right_leg(const double* theta, Vector_<double>& p,
                                         Matrix_<double>& R);

// The same four for the legs of another body.
int nao_inverse_geometric_model_left_leg(Vector_<double> p, Matrix_<double> R, double* theta,
                                         const leg_geometry& leg);
int nao_inverse_geometric_model_right_leg(Vector_<double> p, Matrix_<double> R, double* theta,
                                          const leg_geometry& leg);
int nao_direct_geometric_model_left_leg(const double* theta, Vector_<double>& p, Matrix_<double>& R,
                                        const leg_geometry& leg);
int nao_direct_geometric_model_right_leg(const double* theta, Vector_<double>& p,
                                         Matrix_<double>& R, const leg_geometry& leg);

// Solves A sin(t) + B cos(t) + C = 0. Returns the number of solutions (1 or 2; the first is the
// one of smaller |t|), -1 when there is none, -2 when every angle solves it. Outputs not set
// hold 999.
int solve_for_eq_Asin_plus_Bcos_plusC_equals_0(double A, double B, double C, double& s1, double& c1,
                                               double& s2, double& c2);
