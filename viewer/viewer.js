"use strict";
// The replay page: draws the match at the current time and plays it back. Its state is
// `window.viewer.state`, for the tests and for anyone curious in the console.
(function () {
  const COLOURS = { left: "#1e88e5", right: "#e53935" };
  const LABELS = { left: "#bbdefb", right: "#ffcdd2" };  // numbers, light enough on the grass
  const GRASS = "#2e7d32";
  const LINE = "#ffffff";
  const GOAL = "#ffeb3b";
  const LYING = "#ffd600";
  const BALL = "#ff9800";
  const TRAIL_SECONDS = 1.5;
  const MARGIN = 0.8;  // metres of grass drawn around the field, beyond the goals

  const $ = (id) => document.getElementById(id);
  const canvas = $("field");
  const context = canvas.getContext("2d");
  const scrubber = $("scrubber");

  let replay = null;
  let time = 0;
  let playing = false;
  let speed = 1;
  let lastTick = null;
  let frameRequest = 0;  // the pending animation frame while playing
  let drawn = null;  // what the last draw showed
  let view = null;   // field to canvas

  // Field metres to canvas pixels (CSS pixels from the canvas's top left corner).
  function makeView(width, height, field) {
    const outer = field.goal_depth + MARGIN;
    const scale = Math.min(width / (field.length + 2 * outer), height / (field.width + 2 * MARGIN));
    return {
      scale,
      x: (x) => width / 2 + x * scale,
      y: (y) => height / 2 - y * scale,
    };
  }

  function sizeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { width, height };
  }

  function line(points) {
    context.beginPath();
    points.forEach(([x, y], i) => (i ? context.lineTo(view.x(x), view.y(y)) : context.moveTo(view.x(x), view.y(y))));
    context.stroke();
  }

  function drawField(field) {
    const L = field.length / 2;
    const W = field.width / 2;
    const g = field.goal_width / 2;
    const d = field.goal_depth;
    const pl = field.penalty_length;
    const pw = field.penalty_width / 2;
    context.lineWidth = 2;
    context.strokeStyle = LINE;
    line([[-L, -W], [L, -W], [L, W], [-L, W], [-L, -W]]);
    line([[0, -W], [0, W]]);
    for (const side of [-1, 1]) {
      line([[side * L, -pw], [side * (L - pl), -pw], [side * (L - pl), pw], [side * L, pw]]);
    }
    context.beginPath();
    context.arc(view.x(0), view.y(0), field.centre_circle * view.scale, 0, 2 * Math.PI);
    context.stroke();
    context.strokeStyle = GOAL;
    context.lineWidth = 3;
    for (const side of [-1, 1]) {
      line([[side * L, g], [side * (L + d), g], [side * (L + d), -g], [side * L, -g]]);
    }
  }

  function drawBall(ball) {
    const points = replay.trail(time, TRAIL_SECONDS);
    context.lineWidth = 2;
    for (let i = 1; i < points.length; ++i) {
      context.strokeStyle = `rgba(255, 152, 0, ${(0.8 * i) / points.length})`;
      line([[points[i - 1].x, points[i - 1].y], [points[i].x, points[i].y]]);
    }
    context.beginPath();
    context.arc(view.x(ball.x), view.y(ball.y), Math.max(4, 0.11 * view.scale), 0, 2 * Math.PI);
    context.fillStyle = BALL;
    context.fill();
    context.lineWidth = 1;
    context.strokeStyle = "#000";
    context.stroke();
  }

  function robotSize() {
    return Math.max(9, 0.35 * view.scale);
  }

  // An arrow pointing where the robot faces; a ring round a lying one.
  function drawRobot(robot) {
    const size = robotSize();
    const px = view.x(robot.x);
    const py = view.y(robot.y);
    const a = (-robot.heading * Math.PI) / 180;  // the canvas's y points down
    const corner = (angle, r) => [px + r * Math.cos(a + angle), py + r * Math.sin(a + angle)];
    context.beginPath();
    context.moveTo(...corner(0, size));
    context.lineTo(...corner(2.5, size * 0.8));
    context.lineTo(...corner(Math.PI, size * 0.35));
    context.lineTo(...corner(-2.5, size * 0.8));
    context.closePath();
    context.fillStyle = COLOURS[robot.team];
    context.fill();
    context.lineWidth = 1;
    context.strokeStyle = "#000";
    context.stroke();
    if (robot.lying) {
      context.beginPath();
      context.arc(px, py, size * 1.25, 0, 2 * Math.PI);
      context.lineWidth = 3;
      context.strokeStyle = LYING;
      context.stroke();
    }
    return { px, py };
  }

  // Each robot's number beside its arrow, on the first side where it covers no other number.
  function drawLabels(robots) {
    const size = robotSize();
    context.lineJoin = "round";
    context.font = `bold ${Math.round(size * 1.1)}px sans-serif`;
    context.textAlign = "left";
    context.textBaseline = "top";
    context.lineWidth = 3;
    context.strokeStyle = "#000";
    const height = size * 1.1;
    const placed = [];
    const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    for (const robot of robots) {
      const label = String(robot.unum);
      const w = context.measureText(label).width;
      const spots = [
        { x: robot.px + size * 0.8, y: robot.py - size * 0.6 - height },
        { x: robot.px - size * 0.8 - w, y: robot.py - size * 0.6 - height },
        { x: robot.px + size * 0.8, y: robot.py + size * 0.6 },
        { x: robot.px - size * 0.8 - w, y: robot.py + size * 0.6 },
      ].map((spot) => Object.assign(spot, { w, h: height }));
      const spot = spots.find((s) => !placed.some((p) => overlaps(s, p))) || spots[0];
      placed.push(spot);
      context.strokeText(label, spot.x, spot.y);
      context.fillStyle = LABELS[robot.team];
      context.fillText(label, spot.x, spot.y);
    }
  }

  function formatTime(seconds) {
    return seconds.toFixed(2) + " s";
  }

  function draw() {
    const { width, height } = sizeCanvas();
    context.fillStyle = GRASS;
    context.fillRect(0, 0, width, height);
    if (!replay) {
      drawn = null;
      return;
    }
    view = makeView(width, height, replay.field);
    drawField(replay.field);
    const now = replay.at(time);
    drawBall(now.ball);
    const robots = now.robots.map((r) => Object.assign(r, drawRobot(r)));
    drawLabels(robots);
    now.ball.px = view.x(now.ball.x);
    now.ball.py = view.y(now.ball.y);
    drawn = Object.assign(now, { robots });
    $("score").textContent = `${now.score.left} : ${now.score.right}`;
    $("game-time").textContent = now.gameTime.toFixed(1);
    $("mode").textContent = now.mode;
    $("time").textContent = formatTime(time);
    if (document.activeElement !== scrubber || !playing) scrubber.value = time;
    $("play").textContent = playing ? "pause" : "play";
    $("next-goal").disabled = !replay.nextEvent(time, ["goal"]);
    $("next-fall").disabled = !replay.nextEvent(time, ["fall"]);
  }

  function showMessage(text) {
    const message = $("message");
    message.textContent = text;
    message.hidden = !text;
  }

  function seek(t) {
    if (!replay) return;
    time = Math.max(replay.start, Math.min(replay.end, Number(t)));
    draw();
  }

  function tick(now) {
    if (!playing) return;
    if (lastTick !== null) time += ((now - lastTick) / 1000) * speed;
    lastTick = now;
    if (time >= replay.end) {
      time = replay.end;
      playing = false;
    }
    draw();
    if (playing) frameRequest = requestAnimationFrame(tick);
  }

  function play() {
    if (!replay || playing) return;
    if (time >= replay.end) time = replay.start;
    playing = true;
    lastTick = null;
    frameRequest = requestAnimationFrame(tick);
    draw();
  }

  function pause() {
    playing = false;
    cancelAnimationFrame(frameRequest);
    draw();
  }

  function setSpeed(value) {
    speed = Number(value);
    for (const button of $("speeds").querySelectorAll("button")) {
      button.classList.toggle("chosen", Number(button.dataset.speed) === speed);
    }
  }

  // Jumps to the next event of one of the types, to the first frame that shows it; false when
  // there is none.
  function jumpTo(types) {
    const event = replay && replay.nextEvent(time, types);
    if (!event) return false;
    seek(replay.frameAtOrAfter(event.t).t);
    return true;
  }

  // A tick under the scrubber for each goal and fall.
  function markEvents() {
    const marks = $("marks");
    marks.replaceChildren();
    const span = replay.end - replay.start;
    for (const event of replay.events) {
      if (span <= 0 || (event.type !== "goal" && event.type !== "fall")) continue;
      const mark = document.createElement("span");
      mark.className = `mark ${event.type}`;
      mark.style.left = `${(100 * (event.t - replay.start)) / span}%`;
      mark.title = `${event.type} ${event.team || ""} ${event.unum || ""} at ${event.t.toFixed(2)} s`;
      marks.appendChild(mark);
    }
  }

  function show(text, name) {
    try {
      replay = Replay.parse(text);
    } catch (error) {
      replay = null;
      $("marks").replaceChildren();
      showMessage(`${name}: ${error.message}`);
      pause();
      return false;
    }
    showMessage("");
    $("team-left").textContent = replay.teams.left || "left";
    $("team-right").textContent = replay.teams.right || "right";
    document.title = `${replay.teams.left || "left"} – ${replay.teams.right || "right"} · vandrel replay`;
    scrubber.min = replay.start;
    scrubber.max = replay.end;
    markEvents();
    time = replay.start;
    pause();
    return true;
  }

  // Opens a replay from an address; resolves to whether it could be shown.
  async function load(url) {
    showMessage(`loading ${url} …`);
    let text;
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      text = await response.text();
    } catch (error) {
      showMessage(`${url}: cannot load (${error.message})`);
      return false;
    }
    return show(text, url);
  }

  async function open(file) {
    return show(await file.text(), file.name);
  }

  $("file").addEventListener("change", (e) => e.target.files[0] && open(e.target.files[0]));
  $("play").addEventListener("click", () => (playing ? pause() : play()));
  $("speeds").addEventListener("click", (e) => e.target.dataset.speed && setSpeed(e.target.dataset.speed));
  scrubber.addEventListener("input", () => seek(scrubber.value));
  $("next-goal").addEventListener("click", () => jumpTo(["goal"]));
  $("next-fall").addEventListener("click", () => jumpTo(["fall"]));
  window.addEventListener("resize", draw);
  window.addEventListener("keydown", (e) => {
    // A focused control handles its own keys (a button clicks on space, the scrubber steps).
    if (e.target instanceof HTMLInputElement || e.target instanceof HTMLButtonElement) return;
    if (e.key === " ") {
      e.preventDefault();
      playing ? pause() : play();
    } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      seek(time + (e.key === "ArrowRight" ? 1 : -1));
    }
  });

  window.viewer = {
    load, open, seek, play, pause, setSpeed,
    nextGoal: () => jumpTo(["goal"]),
    nextFall: () => jumpTo(["fall"]),
    // What the page shows now: time, score, mode, and the ball and robots with their positions
    // on the field (m, degrees) and on the canvas (px, py in CSS pixels).
    get state() {
      return {
        loaded: Boolean(replay),
        message: $("message").hidden ? "" : $("message").textContent,
        playing, speed, time,
        start: replay ? replay.start : 0,
        end: replay ? replay.end : 0,
        teams: replay ? replay.teams : null,
        field: replay ? replay.field : null,
        gameTime: drawn ? drawn.gameTime : 0,
        mode: drawn ? drawn.mode : "",
        score: drawn ? drawn.score : null,
        ball: drawn ? drawn.ball : null,
        robots: drawn ? drawn.robots : [],
        events: replay ? replay.events : [],
      };
    },
  };

  draw();
  const address = new URLSearchParams(location.search).get("replay");
  if (address) load(address);
  else showMessage("open a replay file (scripts/view FILE serves one)");
})();
