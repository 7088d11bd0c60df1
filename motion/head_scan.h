// Process-wide state of the head scan (NaoBehavior::HeadScan).
#pragma once

// A full sweep is under way that ball following must not interrupt.
extern bool scan_forced;
// Ball-following cycles counted towards the next forced sweep; kept when the ball is lost.
extern int scan_freeze_on_ball_cnt;
