// The browser checks of the web build: node checks.js BASE_URL OUT_DIR SOURCE_DIR SPOKEN_WAV
// In Debian's headless chromium, as a phone (portrait, touch, 2x pixels) that a person only
// touches: every tap and hold is a real touch (CDP Input.dispatchTouchEvent), and the page's
// state is read over CDP with userGesture false, so nothing the checks do counts as a user
// activation but the touches themselves. The microphone is chromium's fake one, fed a spoken
// WAV. Checked: the policy popup accepted, the audio context running after that first touch (and
// again when the page comes back), a board sound reaching the output, the microphone granted at
// load, a voice scan held by a touch passing and its track stopped, a denial explained, the back
// gesture, back out of the app on the tab's first page, sharing and the gallery, an unlock
// surviving a reload, screenshots against the desktop's renderings and of every screen on three
// shapes, bad options, an offline second visit and an update, and the desktop's end-to-end
// scripts in the page. Prints the figures (first paint and first frame, on throttled lines too,
// with the bytes sent; the longest frame and audio gap on a tap, at 4x too; the offline start;
// the buttons off the screen) and one line per check, then "N passed, N failed".
// QUILL_WEB_SKIP=REGEX leaves out the checks whose names match (a quicker run while working).
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");
const { readPng } = require("./png");

const [base, outDir, sourceDir, spokenWav] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const results = [];
const figures = [];

// What reaches the speakers: every node connected to an AudioContext's output is also read by an
// analyser (the loudest sample) and by a worklet on the audio thread that finds the longest run
// of silence between two sounding samples (a dropout: the output had nothing to play).
const audioProbe = () => {
  window.quillAudioPeak = 0;
  window.quillAudioGapMs = 0;
  const worklet = `class QuillProbe extends AudioWorkletProcessor {
    constructor() { super(); this.reset(); this.port.onmessage = () => this.reset(); this.blocks = 0; }
    reset() { this.sounding = false; this.zeros = 0; this.longest = 0; }
    process(inputs) {
      const ch = inputs[0] && inputs[0][0];
      const n = ch ? ch.length : 128;
      for (let i = 0; i < n; ++i) {
        if (ch && Math.abs(ch[i]) > 1e-5) {
          if (this.sounding && this.zeros > this.longest) this.longest = this.zeros;
          this.sounding = true;
          this.zeros = 0;
        } else if (this.sounding) {
          ++this.zeros;
        }
      }
      if (++this.blocks % 8 === 0) this.port.postMessage(this.longest / sampleRate * 1000);
      return true;
    }
  }
  registerProcessor("quill-probe", QuillProbe);`;
  const url = URL.createObjectURL(new Blob([worklet], { type: "application/javascript" }));
  const connect = AudioNode.prototype.connect;
  const probes = [];
  window.quillAudioReset = () => {
    window.quillAudioPeak = 0;
    window.quillAudioGapMs = 0;
    for (const p of probes) p.port.postMessage("reset");
  };
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const source = this, context = this.context;
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(source, analyser);
      const data = new Float32Array(analyser.fftSize);
      setInterval(() => {
        analyser.getFloatTimeDomainData(data);
        for (const v of data) window.quillAudioPeak = Math.max(window.quillAudioPeak, Math.abs(v));
      }, 20);
      if (context.audioWorklet)
        context.audioWorklet.addModule(url).then(() => {
          const probe = new AudioWorkletNode(context, "quill-probe");
          probe.port.onmessage = (e) => { window.quillAudioGapMs = Math.max(window.quillAudioGapMs, e.data); };
          probes.push(probe);
          connect.call(source, probe);
          connect.call(probe, context.destination); // pulled by the output; it writes silence
        });
    }
    return connect.call(this, target, ...rest);
  };
  // The page's frames: when each animation frame came and the time since the one before, kept
  // for the last 600.
  window.quillFrameGaps = [];
  let last = 0;
  const step = (now) => {
    if (last) window.quillFrameGaps.push([now, now - last]);
    if (window.quillFrameGaps.length > 600) window.quillFrameGaps.shift();
    last = now;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
};

const phones = {
  phone: { width: 540, height: 960 },
  small: { width: 320, height: 568 },
  tablet: { width: 768, height: 1024 },
};

async function newPhone(browser, { size = phones.phone, microphone = true } = {}) {
  const context = await browser.newContext({
    viewport: size,
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    locale: "en-US",
  });
  if (microphone) await context.grantPermissions(["microphone"], { origin: base });
  await context.addInitScript(audioProbe);
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  return { context, page };
}

// The page's state, read as a script of the page would, with no user gesture.
async function cdpOf(page) {
  if (!page.quillCdp) page.quillCdp = await page.context().newCDPSession(page);
  return page.quillCdp;
}
async function read(page, expression) {
  const cdp = await cdpOf(page);
  const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails)
    throw new Error("in the page (" + expression + "): " + ((r.exceptionDetails.exception || {}).description || r.exceptionDetails.text));
  return r.result.value;
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(page, expression, timeout = 5000, what = expression) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await read(page, expression).catch(() => undefined); // a page between loads
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; log: " + (await lastLog(page)));
    await pause(50);
  }
}

async function started(page, timeout = 15000) {
  await until(page, "window.quillFirstFrameMs !== undefined || window.quillStartFailed === true", timeout, "the first frame");
  if (await read(page, "window.quillStartFailed === true")) throw new Error("the app did not start: " + (await lastLog(page)));
}

const lastLog = (page) => read(page, "(window.Module && Module.quillLog || []).slice(-6).join(' | ')").catch(() => "");
const locate = (page, target) =>
  read(page, "Module.ccall('quill_web_locate', 'string', ['string'], [" + JSON.stringify(target) + "])");

// Waits until the object is drawn on the page, and returns where (CSS pixels).
async function visible(page, target, timeout = 5000) {
  const end = Date.now() + timeout;
  let last = "";
  while (Date.now() < end) {
    last = await locate(page, target);
    if (last.startsWith("found ")) {
      const [, x, y] = last.split(" ");
      return { x: +x, y: +y };
    }
    await pause(50);
  }
  throw new Error(target + " is not visible (" + last + "); log: " + (await lastLog(page)));
}

async function hidden(page, target, timeout = 5000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (!(await locate(page, target)).startsWith("found ")) return;
    await pause(50);
  }
  throw new Error(target + " is still visible");
}

// A finger on the screen: down at a point, held, lifted.
async function touch(page, at, holdMs = 60) {
  const cdp = await cdpOf(page);
  const point = { x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await pause(holdMs);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// Waits for the object to come to rest, drawn in one place for 400 ms: a button still sliding
// in would have moved away by the time the touch arrives, and a screen fading in (0.3 s) takes
// no touch yet.
async function settled(page, target, timeout = 5000) {
  const end = Date.now() + timeout;
  let at = await visible(page, target, timeout);
  let since = Date.now();
  for (;;) {
    await pause(100);
    const now = await visible(page, target, Math.max(end - Date.now(), 100));
    if (Math.abs(now.x - at.x) >= 0.5 || Math.abs(now.y - at.y) >= 0.5) since = Date.now();
    at = now;
    if (Date.now() - since >= 400) return at;
    if (Date.now() > end) throw new Error(target + " is still moving");
  }
}
async function tap(page, target, timeout = 5000) {
  const at = await settled(page, target, timeout);
  await touch(page, at);
  return at;
}

// The page's screenshot and the desktop's rendering of the same state, compared at points
// (screen pixels of 1080 x 1920): each colour within a tolerance of the desktop's.
async function screenshotMatches(page, name, reference, points, tolerance = 24) {
  const file = path.join(outDir, name + ".png");
  await page.screenshot({ path: file });
  const shot = readPng(fs.readFileSync(file));
  const ref = readPng(fs.readFileSync(path.join(sourceDir, "docs/screens", reference)));
  if (shot.width !== 1080 || shot.height !== 1920) throw new Error(`screenshot is ${shot.width}x${shot.height}`);
  const bad = [];
  for (const [x, y] of points) {
    const a = shot.at(x, y), b = ref.at(x, y);
    const d = Math.max(...a.map((v, i) => Math.abs(v - b[i])));
    if (d > tolerance) bad.push(`(${x},${y}) is rgb(${a}) where the desktop draws rgb(${b})`);
  }
  if (bad.length) throw new Error(name + ": " + bad.join("; "));
}

async function check(name, body) {
  if (process.env.QUILL_WEB_SKIP && new RegExp(process.env.QUILL_WEB_SKIP).test(name)) return; // a quicker run while working
  try {
    await body();
    results.push([name, ""]);
    console.log("ok   " + name);
  } catch (e) {
    results.push([name, e.message]);
    console.log("FAIL " + name + ": " + e.message);
  }
}

// Runs tests/e2e/NAME.script in the page on fresh storage: its .setup lines ("prefs set KEY N")
// stored first, its .args as the page's options, then NAME.after.script on the same storage.
async function runScript(browser, name) {
  const e2e = path.join(sourceDir, "tests/e2e");
  const { context, page } = await newPhone(browser);
  try {
    await page.goto(base + "quillmere-page.js");
    const setup = fs.existsSync(path.join(e2e, name + ".setup")) ? fs.readFileSync(path.join(e2e, name + ".setup"), "utf8") : "";
    for (const line of setup.split("\n").map((l) => l.trim()).filter((l) => l && !l.startsWith("#"))) {
      const m = /^prefs set (\S+) (-?\d+)$/.exec(line);
      if (!m) throw new Error("set-up line not run in the browser: " + line);
      await read(page, `localStorage.setItem(${JSON.stringify("quillmere-script:" + m[1])}, ${JSON.stringify("i:" + m[2])})`); // a script's own storage
    }
    const args = fs.existsSync(path.join(e2e, name + ".args")) ? fs.readFileSync(path.join(e2e, name + ".args"), "utf8").trim() : "";
    const query = new URLSearchParams();
    const words = args.match(/"[^"]*"|\S+/g) || [];
    for (let i = 0; i < words.length; ++i) {
      const w = words[i].replace(/^--/, "");
      if (w === "no-ads") query.set(w, "");
      else query.set(w, (words[++i] || "").replace(/^"|"$/g, ""));
    }
    if (!query.has("ads") && !query.has("no-ads")) query.set("ads", "interstitial=nofill");
    query.set("seed", "1");
    query.set("with", "voice.wav,silence.wav");
    for (const script of [name + ".script", name + ".after.script"]) {
      if (!fs.existsSync(path.join(e2e, script))) continue;
      query.set("script", "e2e/" + script);
      await page.goto(base + "?" + query.toString());
      await until(page, "window.quillScriptResult !== undefined", 60000, script + " to end");
      const code = await read(page, "window.quillScriptResult");
      if (code !== 0) throw new Error(script + " ended with " + code + ": " + (await lastLog(page)));
      query.set("seed", "2");
    }
  } finally {
    await context.close();
  }
}

// The times between the page's animation frames since a moment of the page's clock (all kept: 0).
const frameGaps = (page, since = 0) => read(page, "window.quillFrameGaps.filter(([t]) => t > " + since + ").map(([, d]) => d)");
const ms = (v) => v.toFixed(1) + " ms";

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.QUILL_CHROMIUM || "/usr/bin/chromium",
    // No autoplay switch: the page's audio starts suspended, as on a phone, until the first touch.
    // The microphone is a spoken recording, looped.
    args: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", "--use-file-for-fake-audio-capture=" + spokenWav],
  });
  const { context, page } = await newPhone(browser);
  // Interstitials off for the walk through the screens (they would cover them at every second change).
  await page.goto(base + "?lang=en&ads=interstitial%3Dnofill");

  await check("the policy popup on a fresh page, drawn as on the desktop", async () => {
    await started(page);
    const firstFrame = await read(page, "window.quillFirstFrameMs");
    const paint = await read(page, "(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || 0");
    figures.push(["first paint (the loading screen), local", ms(paint)]);
    figures.push(["load to first frame, local", firstFrame.toFixed(0) + " ms (goal: under 1500 ms): " + (firstFrame < 1500 ? "met" : "NOT met")]);
    const ok = await visible(page, "PolicyOk");
    await pause(600); // the popup's own fade
    await screenshotMatches(page, "policy", "policy-en.png", [[540, 1235], [60, 60], [540, 660], [100, 1800]]);
    if (ok.y < 400 || ok.y > 800) throw new Error("the accept button is at " + ok.y);
    const state = await read(page, "window.quillAudioContext ? window.quillAudioContext.state : 'none'");
    if (state !== "suspended") throw new Error("before any touch the audio context is " + state + " (a phone starts it suspended)");
  });

  await check("the first touch (accepting the policy) starts the audio; the menu is drawn as on the desktop", async () => {
    await tap(page, "PolicyOk");
    await until(page, "window.quillAudioContext.state === 'running'", 2000, "the audio context to run after the first touch");
    await visible(page, "btnPlay");
    await pause(1500); // the menu's elements come in
    if ((await read(page, "localStorage.getItem('quillmere:PrivacyPolicyAccepted')")) !== "i:1")
      throw new Error("the acceptance is not in the page's storage");
    await screenshotMatches(page, "menu", "menu-en.png", [[540, 100], [30, 1000], [1050, 1500], [540, 1900]]);
  });

  await check("the menu's frame time", async () => {
    await pause(2000);
    const times = (await frameGaps(page)).slice(-120).sort((a, b) => a - b);
    const step = await read(page, "Module.ccall('quill_web_frame_ms', 'number', [], [])");
    figures.push(["menu frame interval (median, p95)", ms(times[60]) + ", " + ms(times[114])]);
    figures.push(["menu frame work (mean of the app's frame)", step.toFixed(2) + " ms"]);
  });

  await check("a second finger is ignored: only the first pointer taps", async () => {
    const play = await visible(page, "btnPlay");
    const cdp = await cdpOf(page);
    const first = { x: 20, y: 20, id: 1 }, second = { x: play.x, y: play.y, id: 2 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [first] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [first, second] });
    await pause(100);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await pause(800);
    await visible(page, "MenuScreen", 100);
    await hidden(page, "ChooseScreen", 100);
  });

  await check("a board sound reaches the output; the audio resumes when the page comes back", async () => {
    await tap(page, "btnPlay");
    await tap(page, "ModeButton2");
    await visible(page, "Item_0_0");
    await pause(800);
    await screenshotMatches(page, "sound-board", "sound-board-en.png", [[540, 60], [30, 1000]]);
    await read(page, "window.quillAudioReset()");
    await tap(page, "Item_0_0");
    await pause(700);
    const peak = await read(page, "window.quillAudioPeak");
    if (!(peak > 0.02)) throw new Error("the output's peak is " + peak);
    // A phone suspends the audio while the page is in the background; coming back resumes it
    // (the page's visibilitychange, raised here as the browser raises it, with no touch).
    await read(page, "window.quillAudioContext.suspend()");
    await read(page, "document.dispatchEvent(new Event('visibilitychange'))");
    await until(page, "window.quillAudioContext.state === 'running'", 2000, "the audio to resume when the page comes back");
  });

  await check("a tap on a sound, at full speed and with the CPU slowed 4x: the longest frame and audio gap", async () => {
    const cdp = await cdpOf(page);
    const item = await settled(page, "Item_0_1");
    for (const rate of [1, 4]) {
      await cdp.send("Emulation.setCPUThrottlingRate", { rate });
      try {
        await pause(500);
        await read(page, "window.quillAudioReset()");
        const since = await read(page, "performance.now()");
        await touch(page, item);
        await pause(1500);
        const longest = Math.max(...(await frameGaps(page, since)));
        const audioGap = await read(page, "window.quillAudioGapMs");
        const peak = await read(page, "window.quillAudioPeak");
        const at = rate === 1 ? "at full speed" : "at 4x";
        const goal = (v, limit) => (rate === 1 ? "" : " (goal: under " + limit + " ms): " + (v <= limit ? "met" : "NOT met"));
        figures.push(["longest frame on a tap " + at, ms(longest) + goal(longest, 33)]);
        figures.push(["longest audio gap on a tap " + at, ms(audioGap) + goal(audioGap, 10)]);
        if (!(peak > 0.02)) throw new Error("the sound did not play " + at + " (peak " + peak + ")");
      } finally {
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
      }
    }
  });

  await check("sharing hands the screenshot to the browser", async () => {
    await tap(page, "btnShare");
    await until(page, "Module.quillShared !== undefined", 5000, "the share");
    const shared = await read(page, "Module.quillShared");
    if (!(shared.bytes > 10000) || !shared.file.endsWith(".png")) throw new Error("shared " + JSON.stringify(shared));
  });

  await check("a gallery save downloads the picture", async () => {
    const download = page.waitForEvent("download", { timeout: 5000 });
    await tap(page, "btnSaveImage");
    const file = await download;
    if (!file.suggestedFilename().endsWith(".png")) throw new Error("downloaded " + file.suggestedFilename());
    await visible(page, "Toast", 5000);
  });

  await check("the back gesture is the back key", async () => {
    await read(page, "history.back()"); // the play screen goes back to the menu
    await visible(page, "MenuScreen");
    await hidden(page, "PlayScreen");
  });

  await check("a granted microphone enters the voice scan at the first tap; a held scan passes and stops the track", async () => {
    await tap(page, "btnPlay");
    await tap(page, "ModeButton0");
    await visible(page, "RecordButton", 3000);
    const at = await settled(page, "RecordButton");
    await touch(page, at, 2000);
    await visible(page, "LoadIndicator", 3000);
    await until(page, "window.quillLiveMicrophoneTracks() === 0", 2000, "the microphone track to stop after the scan");
    await visible(page, "ResultPanel", 5000);
    await page.screenshot({ path: path.join(outDir, "voice-result.png") });
    // A second scan opens the microphone again; leaving the play screen (the back gesture while
    // the finger is still on the button) stops it.
    await tap(page, "RestartButton");
    await visible(page, "MenuScreen");
    await tap(page, "btnPlay");
    await tap(page, "ModeButton1");
    const again = await settled(page, "RecordButton");
    const cdp = await cdpOf(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: again.x, y: again.y, id: 1 }] });
    try {
      await until(page, "window.quillLiveMicrophoneTracks() > 0", 2000, "the microphone to open for a second scan");
      await read(page, "history.back()");
      await hidden(page, "PlayScreen");
      await until(page, "window.quillLiveMicrophoneTracks() === 0", 2000, "the microphone track to stop when the play screen is left");
    } finally {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    }
  });

  await context.close();

  await check("back on the menu of the tab's first page leaves a closed screen that reopens the app", async () => {
    // A tab opened on the app: its first page (a tab of the checks keeps a blank page before it).
    const phone = await newPhone(browser);
    const opened = phone.context.waitForEvent("page");
    await read(phone.page, "window.open(" + JSON.stringify(base + "?lang=en&ads=interstitial%3Dnofill") + ", '_blank', 'noopener')");
    const p = await opened;
    await started(p);
    await tap(p, "PolicyOk");
    await visible(p, "btnPlay");
    await pause(1000);
    const entries = (await (await cdpOf(p)).send("Page.getNavigationHistory")).entries.map((e) => e.url);
    if ((await read(p, "history.length")) !== 2) throw new Error("the app is not the tab's first page: " + entries.join(", "));
    await read(p, "history.back()"); // the back key on the menu quits
    await until(p, "window.quillClosed === true", 3000, "the closed screen");
    await p.screenshot({ path: path.join(outDir, "closed.png") });
    const box = await read(p, "(() => { const r = document.querySelector('#quill-closed button').getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()");
    await touch(p, box);
    await until(p, "window.quillFirstFrameMs !== undefined && !window.quillClosed", 15000, "the app to open again");
    await visible(p, "btnPlay");
    await phone.context.close();
  });

  await check("a denied microphone is explained, and the mode is not entered", async () => {
    // A browser of its own: the main one answers every prompt yes, whatever the site's setting.
    const denying = await chromium.launch({
      executablePath: process.env.QUILL_CHROMIUM || "/usr/bin/chromium",
      args: ["--use-fake-device-for-media-stream"],
    });
    const phone = await newPhone(denying, { microphone: false });
    const p = phone.page;
    const cdp = await cdpOf(p);
    const { targetInfo } = await cdp.send("Target.getTargetInfo");
    await cdp.send("Browser.setPermission", {
      permission: { name: "microphone" },
      setting: "denied",
      origin: base.replace(/\/$/, ""),
      browserContextId: targetInfo.browserContextId,
    });
    await p.goto(base + "quillmere-page.js");
    await read(p, "localStorage.setItem('quillmere:PrivacyPolicyAccepted', 'i:1')");
    await p.goto(base + "?lang=en&ads=interstitial%3Dnofill");
    await started(p);
    await tap(p, "btnPlay");
    await tap(p, "ModeButton0");
    await until(p, "(() => { const b = document.getElementById('quill-microphone'); return b && b.style.display !== 'none' && b.textContent; })()", 3000, "the explanation");
    const text = await read(p, "document.getElementById('quill-microphone').textContent");
    if (!/site settings/.test(text)) throw new Error("the explanation says: " + text);
    await p.screenshot({ path: path.join(outDir, "microphone-denied.png") });
    await visible(p, "ChooseScreen", 100);
    await denying.close();
  });

  await check("a refused option is one line on the page and in the log", async () => {
    for (const [query, word] of [["seed=-5", "seed"], ["dpi=0", "dpi"]]) {
      const phone = await newPhone(browser);
      const p = phone.page;
      await p.goto(base + "?" + query);
      await until(p, "window.quillStartFailed === true", 10000, "?" + query + " to be refused");
      const line = await read(p, "document.getElementById('status').textContent");
      const logged = await read(p, "Module.quillLog.filter((l) => l.includes('could not start')).length");
      if (!line.includes(word) || line.includes("\n") || logged !== 1) throw new Error("?" + query + " shows '" + line + "' (" + logged + " log lines)");
      await phone.context.close();
    }
  });

  await check("an unlock bought with a video survives a reload; the Russian menu; a link in a new tab", async () => {
    const phone = await newPhone(browser);
    const p = phone.page;
    await p.goto(base + "quillmere-page.js");
    await read(p, "localStorage.setItem('quillmere:PrivacyPolicyAccepted', 'i:1')");
    await read(p, "localStorage.setItem('quillmere:sound_1_0', 'i:1')"); // an old player: board items from 3 are locked
    const url = base + "?lang=ru&ads=" + encodeURIComponent("interstitial=nofill rewarded=watch video=1");
    await p.goto(url);
    await started(p);
    await tap(p, "btnPlay");
    await tap(p, "ModeButton2");
    await visible(p, "Item_0_3/lock");
    await tap(p, "Item_0_3");
    await tap(p, "PopupYes");
    await hidden(p, "Item_0_3/lock", 6000);
    if ((await read(p, "localStorage.getItem('quillmere:sound_0_3')")) !== "i:1") throw new Error("the unlock is not stored");
    await p.reload();
    await started(p);
    await tap(p, "btnPlay");
    await tap(p, "ModeButton2");
    await visible(p, "Item_0_4/lock");
    await hidden(p, "Item_0_3/lock", 1000);
    await pause(1000); // the back key waits for the screen's fade
    await read(p, "history.back()");
    await visible(p, "btnMoreGames");
    await pause(1500);
    await screenshotMatches(p, "menu-ru", "menu-ru.png", [[540, 100], [30, 1000], [1050, 1500], [540, 1900]]);
    // A link of the menu opens in a new tab, with no way back to the page (the site itself is
    // not fetched: the machine may be offline).
    await phone.context.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) =>
      route.fulfill({ contentType: "text/html", body: "<title>link</title>" })
    );
    const tab = phone.context.waitForEvent("page", { timeout: 5000 });
    await tap(p, "btnMoreGames");
    const opened = await tab;
    await opened.waitForLoadState();
    if (!/^https?:\/\//.test(opened.url()) || opened.url().startsWith(base) || (await read(opened, "window.opener !== null").catch(() => false)))
      throw new Error("the link opened as " + opened.url());
    await phone.context.close();
  });

  await check("a second visit without a network starts to the menu from the kept files; a new version replaces them", async () => {
    const served = path.resolve(outDir, ".."); // the folder the server serves (outDir is inside it)
    const phone = await newPhone(browser);
    let p = phone.page;
    await p.goto(base + "quillmere-page.js");
    await read(p, "localStorage.setItem('quillmere:PrivacyPolicyAccepted', 'i:1')");
    const url = base + "?lang=en&ads=interstitial%3Dnofill";
    await p.goto(url);
    await started(p);
    const kept = "navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active && r.active.state === 'activated'))";
    await until(p, kept, 20000, "the service worker to keep the files");
    await phone.context.setOffline(true);
    await p.reload();
    await started(p);
    await visible(p, "btnPlay", 3000);
    const offline = await read(p, "window.quillFirstFrameMs");
    figures.push(["second visit offline, load to first frame (the menu)", offline.toFixed(0) + " ms (goal: under 1000 ms): " + (offline < 1000 ? "met" : "NOT met")]);
    await phone.context.setOffline(false);
    // A new version on the server: the worker names another version, the page has a new line.
    const files = ["sw.js", "index.html"].map((f) => [path.join(served, f), fs.readFileSync(path.join(served, f), "utf8")]);
    try {
      fs.writeFileSync(files[0][0], files[0][1].replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-next"'));
      fs.writeFileSync(files[1][0], files[1][1].replace("</body>", "<!-- the next version -->\n</body>"));
      await p.reload(); // still the kept version; the browser finds the new worker
      await started(p);
      if (await read(p, "document.documentElement.outerHTML.includes('the next version')")) throw new Error("the new version served while the old one runs");
      await until(p, "navigator.serviceWorker.getRegistration().then((r) => !!(r && r.waiting))", 20000, "the new version to be kept beside the old");
      await p.close(); // the old version's last page: the new one takes over
      p = await phone.context.newPage();
      await p.goto(url);
      await started(p);
      await until(p, "document.documentElement.outerHTML.includes('the next version')", 5000, "the new version's page");
      const caches = await read(p, "caches.keys()");
      if (caches.length !== 1 || !caches[0].endsWith("-next")) throw new Error("the caches after the update: " + caches.join(", "));
    } finally {
      for (const [file, text] of files) fs.writeFileSync(file, text);
      await phone.context.close();
    }
  });

  // Every shape a phone or tablet page takes, upright and on its side: a button whose centre is off
  // the page fails the check.
  const shapes = {
    ...phones,
    "tablet-11": { width: 820, height: 1180 },
    foldable: { width: 673, height: 841 },
    "phone-side": { width: 960, height: 540 },
    "tablet-side": { width: 1024, height: 768 },
  };
  await check("every screen on every shape (phones, tablets, a foldable, on their sides): screenshots, no button off the screen", async () => {
    const screens = [
      ["menu", ["btnPlay", "btnMoreGames", "btnPolicy", "btnSound", "btnVibro"]],
      ["choose", ["ModeButton0", "ModeButton1", "ModeButton2", "ModeButton3", "btnBack2"]],
      ["board", ["btnBack", "btnShare", "btnSaveImage", "Tab0", "Tab4", "Item_0_0"]],
      ["voice", ["btnBack", "btnShare", "btnSaveImage", "RecordButton"]],
    ];
    const failed = [];
    for (const [shape, size] of Object.entries(shapes)) {
      const phone = await newPhone(browser, { size });
      const p = phone.page;
      await p.goto(base + "quillmere-page.js");
      await read(p, "localStorage.setItem('quillmere:PrivacyPolicyAccepted', 'i:1')");
      await p.goto(base + "?lang=en&ads=interstitial%3Dnofill");
      await started(p);
      const off = [];
      for (const [name, buttons] of screens) {
        if (name === "choose") await tap(p, "btnPlay");
        if (name === "board") await tap(p, "ModeButton2");
        if (name === "voice") {
          await pause(600); // the back key waits for the screen's fade
          await read(p, "history.back()"); // to the menu
          await tap(p, "btnPlay");
          await tap(p, "ModeButton0");
        }
        await settled(p, buttons[0]).catch(() => {});
        await pause(800);
        await p.screenshot({ path: path.join(outDir, `${shape}-${name}.png`) });
        for (const b of buttons) {
          const at = await locate(p, b);
          const [, x, y] = at.split(" ").map(Number);
          if (!at.startsWith("found ") || x < 0 || y < 0 || x > size.width || y > size.height) off.push(`${name} ${b} (${at.replace(/(\.\d)\d+/g, "$1")})`);
        }
      }
      figures.push([`buttons off the screen, ${shape} ${size.width}x${size.height}`, off.length ? off.join(", ") : "none"]);
      if (off.length) failed.push(`${shape} ${size.width}x${size.height}: ${off.join(", ")}`);
      await phone.context.close();
    }
    if (failed.length) throw new Error("buttons off the screen: " + failed.join("; "));
  });

  await check("a first visit on a throttled line: the loading screen's paint, the first frame, the bytes", async () => {
    // The line page-speed audits simulate (1.6 Mbit/s, 150 ms), then Fast 3G (180 kB/s, 562 ms).
    for (const [line, down, latency, goal] of [
      ["1.6 Mbit/s, 150 ms", 200000, 150, null],
      ["Fast 3G (180 kB/s, 562 ms)", 180000, 562, 15000],
    ]) {
      const phone = await newPhone(browser);
      const p = phone.page;
      const cdp = await cdpOf(p);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency, downloadThroughput: down, uploadThroughput: down });
      let bytes = 0;
      cdp.on("Network.loadingFinished", (e) => (bytes += e.encodedDataLength));
      await p.goto(base + "?lang=en&ads=interstitial%3Dnofill", { waitUntil: "commit" });
      if (goal) {
        await pause(4000);
        await p.screenshot({ path: path.join(outDir, "loading.png") });
        const shown = await read(p, "document.getElementById('status').textContent");
        if (!/Loading… [0-9.]+ of [0-9.]+ MB/.test(shown)) throw new Error("the loading screen says '" + shown + "'");
      }
      await started(p, 120000);
      const paint = await read(p, "(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || 0");
      const frame = await read(p, "window.quillFirstFrameMs");
      figures.push(["first paint on " + line, ms(paint) + (goal ? "" : " (goal: under 2500 ms): " + (paint < 2500 ? "met" : "NOT met"))]);
      if (goal) {
        figures.push(["first frame on " + line, (frame / 1000).toFixed(1) + " s (goal: under 15 s): " + (frame < goal ? "met" : "NOT met")]);
        figures.push(["bytes a plain server sent on the first visit", (bytes / 1048576).toFixed(2) + " MiB"]);
      }
      await phone.context.close();
    }
  });

  await check("?record writes the play as a script and offers it on F2", async () => {
    const phone = await newPhone(browser);
    const p = phone.page;
    await p.goto(base + "?record&lang=en&ads=interstitial%3Dnofill");
    await started(p);
    await tap(p, "PolicyOk");
    await tap(p, "btnPlay");
    await visible(p, "ChooseScreen");
    await p.waitForTimeout(1200); // the screen's fade, so it is on view when the recording ends
    const download = p.waitForEvent("download", { timeout: 5000 });
    await p.keyboard.press("F2");
    const file = await download;
    if (file.suggestedFilename() !== "play.script") throw new Error("the download is " + file.suggestedFilename());
    const script = await read(p, "window.quillRecorded");
    // A touch spans a few of the page's frames, so it is recorded as a short hold.
    for (const line of [/\nseed 1\n/, /\n(tap|hold) PolicyOk( [0-9.]+)?\n/, /\n(tap|hold) btnPlay( [0-9.]+)?\n/, /\nexpect visible ChooseScreen\n/, /\nexpect pref PrivacyPolicyAccepted 1\n/])
      if (!script || !line.test(script)) throw new Error("no line like " + line + " in " + JSON.stringify(script));
    // The page goes on after the recording has ended.
    await tap(p, "ModeButton2");
    await visible(p, "SoundBoard");
    await phone.context.close();
  });

  await check("?frame-stats&trace: the corner button downloads the frames' statistics and trace", async () => {
    const phone = await newPhone(browser);
    await phone.page.goto(base + "?lang=en&ads=interstitial%3Dnofill&frame-stats&trace");
    await started(phone.page);
    await phone.page.waitForTimeout(500);
    const files = {};
    phone.page.on("download", async (d) => (files[d.suggestedFilename()] = fs.readFileSync(await d.path(), "utf8")));
    await phone.page.click("text=frame files");
    for (let i = 0; i < 50 && Object.keys(files).length < 2; ++i) await phone.page.waitForTimeout(100);
    const stats = JSON.parse(files["frame-stats.json"] || "{}");
    const trace = JSON.parse(files["trace.json"] || "{}");
    if (!(stats.frames > 10) || !(stats.max_ms >= stats.p99_ms)) throw new Error("statistics: " + files["frame-stats.json"]);
    if (!(trace.traceEvents || []).some((e) => e.name === "draw")) throw new Error("no drawing in the trace");
    await phone.context.close();
  });

  for (const name of ["fresh_install", "unlock_restart", "voice_pass", "back_key", "share_sheet"])
    await check("the desktop's end-to-end script " + name + " runs in the page", () => runScript(browser, name));

  await check("the address cannot skip the policy popup, and a script leaves the visitor's storage alone", async () => {
    const { context, page } = await newPhone(browser);
    try {
      await page.goto(base + "?lang=en&scene=screens");
      await started(page);
      await visible(page, "PolicyOk");
      await page.goto(base + "?lang=en&seed=1&ads=interstitial%3Dnofill&with=voice.wav,silence.wav&script=e2e/fresh_install.script");
      await until(page, "window.quillScriptResult !== undefined", 60000, "the script to end");
      const visitor = JSON.parse(await read(page, "JSON.stringify(Object.keys(localStorage).filter((k) => k.startsWith('quillmere:')))"));
      if (visitor.length) throw new Error("the script wrote the visitor's storage: " + visitor.join(", "));
    } finally {
      await context.close();
    }
  });

  await browser.close();
  for (const [what, value] of figures) console.log("figure: " + what + ": " + value);
  const failed = results.filter(([, why]) => why).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log("checks stopped: " + e.stack);
  process.exit(1);
});
