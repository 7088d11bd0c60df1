"use strict";
// Reads a replay file (its format is in practice/README.md) and answers what the match looked
// like at any moment, between two frames too.
(function (global) {
  const TEAM_NAMES = { l: "left", r: "right" };
  // A body that moves farther than this between two frames was beamed or put back: it jumps.
  const JUMP = 1.0;
  // Where the file leaves them out: the 21 x 14 m field's.
  const FIELD_DEFAULTS = {
    goal_width: 2, goal_depth: 0.6, penalty_length: 1.8, penalty_width: 3.9, centre_circle: 1.8,
  };

  function fail(text) {
    throw new Error(text);
  }

  function isNumber(value) {
    return typeof value === "number" && Number.isFinite(value);
  }

  function readRobot(row, where) {
    if (!Array.isArray(row) || row.length < 6) fail(`${where}: a robot is not [team, number, x, y, heading, lying]`);
    const [team, unum, x, y, heading, lying] = row;
    if (!(team in TEAM_NAMES)) fail(`${where}: unknown team ${JSON.stringify(team)}`);
    if (![unum, x, y, heading].every(isNumber)) fail(`${where}: a robot has a value that is not a number`);
    return { team: TEAM_NAMES[team], unum, x, y, heading, lying: Boolean(lying) };
  }

  function readFrame(row, index) {
    const where = `frame ${index}`;
    if (!Array.isArray(row) || row.length < 8) fail(`${where} is not [time, game time, mode, left, right, ball x, ball y, robots]`);
    const [t, gameTime, mode, left, right, bx, by, robots] = row;
    if (![t, gameTime, left, right, bx, by].every(isNumber)) fail(`${where} has a value that is not a number`);
    if (typeof mode !== "string") fail(`${where}: the play mode is not a text`);
    if (!Array.isArray(robots)) fail(`${where}: the robots are not a list`);
    return {
      t, gameTime, mode,
      score: { left, right },
      ball: { x: bx, y: by },
      robots: robots.map((r) => readRobot(r, where)),
    };
  }

  function readEvents(events) {
    if (events === undefined) return [];
    if (!Array.isArray(events)) fail("the events are not a list");
    return events
      .filter((e) => e && isNumber(e.t) && typeof e.type === "string")
      .map((e) => Object.assign({}, e, { team: TEAM_NAMES[e.team] || e.team }))
      .sort((a, b) => a.t - b.t);
  }

  function lerp(a, b, f) {
    return a + (b - a) * f;
  }

  // Degrees, the short way round.
  function lerpAngle(a, b, f) {
    const d = ((((b - a) % 360) + 540) % 360) - 180;
    let h = a + d * f;
    if (h > 180) h -= 360;
    if (h <= -180) h += 360;
    return h;
  }

  function near(a, b) {
    return Math.hypot(a.x - b.x, a.y - b.y) <= JUMP;
  }

  class Replay {
    constructor(data) {
      if (!data || typeof data !== "object" || data.replay !== "vandrel") fail("not a vandrel replay file");
      if (data.version !== 1) fail(`replay version ${data.version} is not supported`);
      const field = Object.assign({}, FIELD_DEFAULTS, data.field);
      if (!(isNumber(field.length) && field.length > 0 && isNumber(field.width) && field.width > 0)) {
        fail("the replay gives no field size");
      }
      if (!Array.isArray(data.frames) || data.frames.length === 0) fail("the replay has no frames");
      this.field = field;
      this.source = data.source || "";
      this.teams = {
        left: (data.teams && data.teams.left) || "",
        right: (data.teams && data.teams.right) || "",
      };
      this.frames = data.frames.map(readFrame);
      for (let i = 1; i < this.frames.length; ++i) {
        if (this.frames[i].t < this.frames[i - 1].t) fail(`frame ${i} is earlier than the one before`);
      }
      this.events = readEvents(data.events);
      this.start = this.frames[0].t;
      this.end = this.frames[this.frames.length - 1].t;
    }

    static parse(text) {
      let data;
      try {
        data = JSON.parse(text);
      } catch (error) {
        fail(`not JSON: ${error.message}`);
      }
      return new Replay(data);
    }

    // The index of the last frame at or before t (0 before the first).
    frameIndex(t) {
      let low = 0;
      let high = this.frames.length - 1;
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (this.frames[middle].t <= t + 1e-9) low = middle;
        else high = middle - 1;
      }
      return low;
    }

    // The first frame at or after t (the last one after the end).
    frameAtOrAfter(t) {
      const index = this.frameIndex(t);
      const frame = this.frames[index];
      return frame.t >= t - 1e-9 ? frame : this.frames[Math.min(index + 1, this.frames.length - 1)];
    }

    // The match at time t: the frame before it, with the positions moved on towards the next.
    at(t) {
      const index = this.frameIndex(t);
      const frame = this.frames[index];
      const next = this.frames[index + 1];
      const f = next && t > frame.t ? Math.min(1, (t - frame.t) / (next.t - frame.t)) : 0;
      const ball = next && f > 0 && near(frame.ball, next.ball)
        ? { x: lerp(frame.ball.x, next.ball.x, f), y: lerp(frame.ball.y, next.ball.y, f) }
        : Object.assign({}, frame.ball);
      const robots = frame.robots.map((r) => {
        const later = next && f > 0 && next.robots.find((n) => n.team === r.team && n.unum === r.unum);
        if (!later || !near(r, later)) return Object.assign({}, r);
        return Object.assign({}, r, {
          x: lerp(r.x, later.x, f),
          y: lerp(r.y, later.y, f),
          heading: lerpAngle(r.heading, later.heading, f),
        });
      });
      const clockRuns = next && next.gameTime >= frame.gameTime;
      return {
        time: Math.max(this.start, Math.min(this.end, t)),
        gameTime: clockRuns ? lerp(frame.gameTime, next.gameTime, f) : frame.gameTime,
        mode: frame.mode,
        score: Object.assign({}, frame.score),
        ball,
        robots,
      };
    }

    // The ball's path over the `seconds` before t, oldest first, ending where it is at t; it
    // starts after the last jump (a goal or a ball put back).
    trail(t, seconds) {
      const points = [this.at(t).ball];
      for (let i = this.frameIndex(t); i >= 0 && this.frames[i].t >= t - seconds; --i) {
        const p = this.frames[i].ball;
        if (!near(p, points[points.length - 1])) break;
        points.push(p);
      }
      return points.reverse();
    }

    // The first event of one of `types` after t, or null.
    nextEvent(t, types) {
      return this.events.find((e) => e.t > t + 1e-6 && types.includes(e.type)) || null;
    }
  }

  global.Replay = Replay;
})(window);
