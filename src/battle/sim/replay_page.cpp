/*
 * Builds the HTML text of a battle replay by joining a fixed head, the battle's data as JSON and a
 * fixed tail. The report and the trace are copied into one object, serialized, escaped for the
 * script element that holds them, and parsed again in the browser by the tail's script, which does
 * all the drawing. The C++ side therefore computes nothing about the battle, and the page's script
 * depends on the key names and array positions of the JSON it is given. The two fixed texts are
 * halves of one document: the head stops inside an open script element, and the tail begins by
 * closing it.
 */
#include "battle/sim/replay_page.h"

#include <string_view>

namespace Battle {
namespace {

// Ends directly after an opening script tag, so the JSON must be the next text appended. The type
// application/json makes the browser keep that element's content as plain text instead of running
// it. The ids here are the ones the tail's script looks up, and it also reads the canvas sizes
// from these elements, so a changed width or height rescales the drawing, while a renamed id
// breaks the script. data-ready stays "0" until the first frame has been drawn.
constexpr std::string_view kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Battle replay</title>
<style>
  body { margin: 0; font: 14px sans-serif; background: #1d2321; color: #e8ede9; }
  header { display: flex; gap: 18px; align-items: center; padding: 8px 12px; background: #27302c; flex-wrap: wrap; }
  header b { font-weight: 600; }
  #controls { display: flex; gap: 8px; align-items: center; }
  #slider { width: 360px; }
  main { display: flex; gap: 12px; padding: 12px; flex-wrap: wrap; }
  canvas { background: #2e3a33; border-radius: 6px; }
  #legend span { display: inline-block; margin-right: 10px; }
  .swatch { display: inline-block; width: 10px; height: 10px; margin-right: 4px; border-radius: 2px; }
</style>
</head>
<body data-ready="0">
<header>
  <div id="controls">
    <button id="play" type="button">Play</button>
    <label>Speed <select id="speed">
      <option value="0.25">0.25x</option><option value="0.5">0.5x</option><option value="1" selected>1x</option>
      <option value="2">2x</option><option value="4">4x</option><option value="8">8x</option><option value="16">16x</option>
    </select></label>
    <input id="slider" type="range" min="0" max="0" value="0">
  </div>
  <div>Frame <b id="frame">0</b></div>
  <div>Wave <b id="wave">0</b></div>
  <div>Gold <b id="gold">0</b></div>
  <div>Crystal <b id="crystal">0</b></div>
  <div>Result <b id="result"></b></div>
</header>
<main>
  <canvas id="map" width="900" height="620"></canvas>
  <div>
    <canvas id="plot" width="420" height="220"></canvas>
    <div id="legend">
      <span><i class="swatch" style="background:#7fd6ff"></i>crystal</span>
      <span><i class="swatch" style="background:#ffd24a"></i>gold</span>
    </div>
    <p id="summary"></p>
  </div>
</main>
<script type="application/json" id="battle-data">)html";

// The script works on indexes into trace.frames; the slider holds such an index, while "#frame=N"
// is matched against each entry's f by binary search, so entries must be in ascending f. It picks
// the first entry with f at least N, or else the last. Playback counts 0.033 s per entry and
// carries the fraction: 50 ms at 2x gives about 3.03, so it moves 3 entries and keeps 0.03. Route
// points colour a cell only if their coordinates equal the cell's exactly, since both become text
// keys. data-painted is counted once, after the first drawing.
constexpr std::string_view kTail = R"html(</script>
<script>
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("battle-data").textContent);
  const report = data.report, trace = data.trace, frames = trace.frames;
  const background = [46, 58, 51];
  const map = document.getElementById("map"), plot = document.getElementById("plot");
  const g = map.getContext("2d"), p = plot.getContext("2d");
  const slider = document.getElementById("slider"), playButton = document.getElementById("play");
  const speedSelect = document.getElementById("speed");
  slider.max = Math.max(0, frames.length - 1);
  document.getElementById("result").textContent = report.result;
  document.getElementById("summary").textContent =
    "Chapter " + report.chapter + ", seed " + report.seed + ", " + report.logicFrames + " logic frames, " +
    (report.towers || []).length + " towers placed, " + (report.enemies || []).length + " enemies.";

  // World x to the right, world z upwards; the map fills the canvas with a margin.
  let minX = Infinity, maxX = -Infinity, minZ = Infinity, maxZ = -Infinity;
  for (const c of trace.cells) { minX = Math.min(minX, c[2]); maxX = Math.max(maxX, c[2]); minZ = Math.min(minZ, c[3]); maxZ = Math.max(maxZ, c[3]); }
  // Enemies enter from outside the cells: their positions widen the view too.
  for (const f of frames) for (const e of f.e) { minX = Math.min(minX, e[1]); maxX = Math.max(maxX, e[1]); minZ = Math.min(minZ, e[2]); maxZ = Math.max(maxZ, e[2]); }
  if (!isFinite(minX)) { minX = -10; maxX = 10; minZ = -10; maxZ = 10; }
  const margin = 30;
  const scale = Math.min((map.width - 2 * margin) / (maxX - minX + 20), (map.height - 2 * margin) / (maxZ - minZ + 20));
  const sx = x => margin + (x - minX + 10) * scale;
  const sy = z => margin + (maxZ - z + 10) * scale;

  const routeCells = new Set();
  for (const route of trace.routes) for (const q of route) routeCells.add(q[0] + "," + q[1]);
  const neutralCells = new Set(trace.neutral.map(n => n[2] + "," + n[3]));
  const kindColors = ["#c9c9c9", "#e0b060", "#9ab0c8", "#d8c890", "#a08c78", "#b8e0ff", "#80a8ff", "#f0e070", "#ff8a40"];

  function hexagon(x, z, radius) {
    g.beginPath();
    for (let k = 0; k < 6; ++k) {
      const a = Math.PI / 180 * (60 * k + 30);
      const px = sx(x) + radius * scale * Math.cos(a), py = sy(z) + radius * scale * Math.sin(a);
      if (k === 0) g.moveTo(px, py); else g.lineTo(px, py);
    }
    g.closePath();
  }

  function drawMap(frame) {
    g.fillStyle = "rgb(" + background.join(",") + ")";
    g.fillRect(0, 0, map.width, map.height);
    const alive = new Set((frame ? frame.n : []).map(n => n[0] + "," + n[1]));
    for (const c of trace.cells) {
      const key = c[2] + "," + c[3];
      const cellKey = c[0] + "," + c[1];
      let fill = c[5] ? "#4f7a45" : "#44653d";
      if (routeCells.has(key)) fill = "#b39d74";
      else if (!c[4] && !neutralCells.has(cellKey)) fill = "#3a72c4";
      hexagon(c[2], c[3], 9.4);
      g.fillStyle = fill;
      g.fill();
      if (neutralCells.has(cellKey) && alive.has(cellKey)) {
        g.fillStyle = "#9a6a3a";
        g.fillRect(sx(c[2]) - 4 * scale, sy(c[3]) - 4 * scale, 8 * scale, 8 * scale);
      }
    }
    for (const d of trace.doors) {
      g.fillStyle = "#5a4634";
      g.fillRect(sx(d[0]) - 5 * scale, sy(d[1]) - 5 * scale, 10 * scale, 10 * scale);
    }
    if (trace.crystal) {
      const cx = sx(trace.crystal[0]), cy = sy(trace.crystal[1]), r = 7 * scale;
      g.beginPath(); g.moveTo(cx, cy - r); g.lineTo(cx + r * 0.7, cy); g.lineTo(cx, cy + r); g.lineTo(cx - r * 0.7, cy); g.closePath();
      g.fillStyle = "#7fd6ff"; g.fill();
    }
  }

  function drawUnits(frame) {
    let enemies = 0, towers = 0, bullets = 0;
    if (!frame) return {enemies, towers, bullets};
    for (const t of frame.t) {
      g.fillStyle = kindColors[t[3] % kindColors.length] || "#ddd";
      const s = 6 * scale;
      g.fillRect(sx(t[1]) - s, sy(t[2]) - s, 2 * s, 2 * s);
      g.fillStyle = "#222";
      for (let l = 0; l < t[4]; ++l) g.fillRect(sx(t[1]) - s + 2 + l * 5, sy(t[2]) + s - 5, 3, 3);
      towers += 1;
    }
    for (const e of frame.e) {
      const x = sx(e[1]), y = sy(e[2]), r = 3.2 * scale;
      g.beginPath(); g.arc(x, y, r, 0, 2 * Math.PI);
      g.fillStyle = e[4] ? "#ff5ad0" : "#e8443a"; g.fill();
      g.fillStyle = "#222"; g.fillRect(x - r, y - r - 5, 2 * r, 3);
      g.fillStyle = "#5fe36a"; g.fillRect(x - r, y - r - 5, 2 * r * e[3], 3);
      enemies += 1;
    }
    for (const b of frame.b) {
      if (b[2] === 3) {
        g.strokeStyle = "#b8f0ff"; g.lineWidth = 2;
        g.beginPath(); g.moveTo(sx(b[0]), sy(b[1])); g.lineTo(sx(b[3]), sy(b[4])); g.stroke();
      } else {
        g.beginPath(); g.arc(sx(b[0]), sy(b[1]), b[2] === 2 ? 3 : 2, 0, 2 * Math.PI);
        g.fillStyle = b[2] === 2 ? "#ffb14a" : "#fff6c0"; g.fill();
      }
      bullets += 1;
    }
    return {enemies, towers, bullets};
  }

  function drawPlot(index) {
    p.fillStyle = "#2e3a33"; p.fillRect(0, 0, plot.width, plot.height);
    if (!frames.length) return;
    let maxC = 1, maxG = 1;
    for (const f of frames) { maxC = Math.max(maxC, f.c); maxG = Math.max(maxG, f.g); }
    const px = i => 10 + (plot.width - 20) * i / Math.max(1, frames.length - 1);
    const line = (value, max, color) => {
      p.strokeStyle = color; p.lineWidth = 1.5; p.beginPath();
      frames.forEach((f, i) => { const y = plot.height - 10 - (plot.height - 20) * Math.max(0, value(f)) / max; if (i === 0) p.moveTo(px(i), y); else p.lineTo(px(i), y); });
      p.stroke();
    };
    line(f => f.c, maxC, "#7fd6ff");
    line(f => f.g, maxG, "#ffd24a");
    p.strokeStyle = "#ffffff"; p.beginPath(); p.moveTo(px(index), 5); p.lineTo(px(index), plot.height - 5); p.stroke();
  }

  function painted() {
    const pixels = g.getImageData(0, 0, map.width, map.height).data;
    let count = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) + Math.abs(pixels[i + 2] - background[2]) > 24) count += 1;
    }
    return count;
  }

  let index = 0, playing = false, last = 0, carry = 0;
  function show(i) {
    index = Math.max(0, Math.min(frames.length - 1, i));
    const frame = frames[index];
    drawMap(frame);
    const drawn = drawUnits(frame);
    drawPlot(index);
    slider.value = index;
    const f = frame ? frame.f : 0;
    document.getElementById("frame").textContent = f;
    document.getElementById("wave").textContent = frame ? frame.w : 0;
    document.getElementById("gold").textContent = frame ? Math.floor(frame.g) : 0;
    document.getElementById("crystal").textContent = frame ? frame.c : 0;
    const body = document.body.dataset;
    body.frame = f; body.enemies = drawn.enemies; body.towers = drawn.towers; body.bullets = drawn.bullets;
    body.wave = frame ? frame.w : 0; body.gold = frame ? frame.g : 0; body.crystal = frame ? frame.c : 0;
  }
  function indexOfFrame(n) {
    let lo = 0, hi = frames.length - 1;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (frames[mid].f < n) lo = mid + 1; else hi = mid; }
    return lo;
  }
  function fromHash() {
    const match = /frame=(\d+)/.exec(location.hash);
    if (!match) return false;
    playing = false; playButton.textContent = "Play";
    show(indexOfFrame(parseInt(match[1], 10)));
    return true;
  }
  function tick(now) {
    if (playing) {
      carry += (now - last) / 1000 / 0.033 * parseFloat(speedSelect.value);
      const steps = Math.floor(carry);
      carry -= steps;
      if (steps > 0) show(index + steps);
      if (index >= frames.length - 1) { playing = false; playButton.textContent = "Play"; }
    }
    last = now;
    requestAnimationFrame(tick);
  }
  playButton.addEventListener("click", () => { playing = !playing; playButton.textContent = playing ? "Pause" : "Play"; last = performance.now(); carry = 0; });
  slider.addEventListener("input", () => { playing = false; playButton.textContent = "Play"; show(parseInt(slider.value, 10)); });
  window.addEventListener("hashchange", fromHash);
  if (!fromHash()) show(0);
  document.body.dataset.painted = painted();
  document.body.dataset.ready = "1";
  requestAnimationFrame(tick);
})();
</script>
</body>
</html>
)html";

// JSON inside a script element: "</" would end the element early.
std::string ScriptSafe(const std::string& json) {
  // Works on serialized JSON, where "<" can occur only inside a string, so the change touches
  // string contents and no JSON syntax. The parsed values stay the same, because JSON reads "\/"
  // as a plain "/".
  std::string text;
  // Enough when nothing is replaced; each replaced pair makes the text one byte longer, and the
  // string then grows by itself.
  text.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    // A "<" in last place has no following character to test and is copied as it is.
    if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') {
      // The C++ literal holds three characters: "<", a backslash and "/". A name such as a</b is
      // thus written as a<\/b, and JSON.parse turns it back into a</b.
      text += "<\\/";
      // Skips the "/" that was just written; without this it would be copied a second time.
      ++i;
    } else {
      // Bytes are copied one by one, which leaves multi-byte UTF-8 characters whole, since none of
      // their bytes equals "<" or "/".
      text += json[i];
    }
  }
  return text;
}

}  // namespace

// The report must be a JSON object, as erasing a key from any other type throws. The trace must be
// a recorded one: the script reads its frames, cells, routes, neutral and doors without checking
// for them, so with a null trace it stops before data-ready becomes "1". An empty frames list is
// accepted; the page then draws the bare map and shows zeros for the counters.
std::string ReplayPage(const nlohmann::ordered_json& report, const nlohmann::ordered_json& trace) {
  // Each inner pair starts with a string, so the library builds an object with two keys rather
  // than an array. Both arguments are copied, which leaves the caller's report whole when a key is
  // erased below.
  nlohmann::ordered_json data = {{"report", report}, {"trace", trace}};
  // The script reads nothing from the event list, so it would only make the page larger. Erasing a
  // key that is absent does nothing, so a report made without events works too.
  data["report"].erase("events");
  std::string page(kHead);
  // dump() without arguments writes compact JSON on one line, and throws if a string in the data
  // is not valid UTF-8. The escaping has to cover the data alone: run over the whole page, it
  // would also break the closing tags of the markup.
  page += ScriptSafe(data.dump());
  page += kTail;
  return page;
}

}  // namespace Battle
