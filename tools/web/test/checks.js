// The browser checks of the web build: node checks.js BASE_URL OUT_DIR SOURCE_DIR
// In Debian's headless chromium, as a phone (portrait, touch, 2x pixels), with a fake
// microphone whose prompt is answered yes: the policy popup accepted, the menu reached, a board
// sound played (the Web Audio output carries it), the back gesture, a voice scan passing, an
// unlock surviving a reload, screenshots checked against the desktop's own renderings at known
// points, and the desktop's end-to-end scripts run in the page. Prints the figures (load to
// first frame, menu frame time) and one line per check, then "N passed, N failed".
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");
const { readPng } = require("./png");

const [base, outDir, sourceDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const results = [];
const figures = [];

// What reaches the speakers: every node connected to an AudioContext's output is also read by an
// analyser, and the loudest sample seen is kept.
const audioProbe = () => {
  window.quillAudioPeak = 0;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      const data = new Float32Array(analyser.fftSize);
      setInterval(() => {
        analyser.getFloatTimeDomainData(data);
        for (const v of data) window.quillAudioPeak = Math.max(window.quillAudioPeak, Math.abs(v));
      }, 20);
    }
    return connect.call(this, target, ...rest);
  };
};

async function newPhone(browser) {
  const context = await browser.newContext({
    viewport: { width: 540, height: 960 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    locale: "en-US",
  });
  await context.grantPermissions(["microphone"], { origin: base });
  await context.addInitScript(audioProbe);
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  return { context, page };
}

async function started(page, timeout = 15000) {
  await page.waitForFunction(() => window.quillFirstFrameMs !== undefined || window.quillStartFailed, null, { timeout });
  if (await page.evaluate(() => window.quillStartFailed)) throw new Error("the app did not start: " + (await lastLog(page)));
}

const lastLog = (page) => page.evaluate(() => (Module.quillLog || []).slice(-6).join(" | "));
const locate = (page, target) => page.evaluate((t) => Module.ccall("quill_web_locate", "string", ["string"], [t]), target);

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
    await page.waitForTimeout(50);
  }
  throw new Error(target + " is not visible (" + last + "); log: " + (await lastLog(page)));
}

async function hidden(page, target, timeout = 5000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (!(await locate(page, target)).startsWith("found ")) return;
    await page.waitForTimeout(50);
  }
  throw new Error(target + " is still visible");
}

// Taps the object once it has come to rest: a button that is still sliding in (the menu's
// entrance) would have moved away from where it was found by the time the touch arrives.
async function tap(page, target, timeout = 5000) {
  const end = Date.now() + timeout;
  let at = await visible(page, target, timeout);
  for (;;) {
    await page.waitForTimeout(100);
    const now = await visible(page, target, Math.max(end - Date.now(), 100));
    const still = Math.abs(now.x - at.x) < 0.5 && Math.abs(now.y - at.y) < 0.5;
    at = now;
    if (still) break;
    if (Date.now() > end) throw new Error(target + " is still moving");
  }
  await page.touchscreen.tap(at.x, at.y);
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
  try {
    await body();
    results.push([name, ""]);
    console.log("ok   " + name);
  } catch (e) {
    results.push([name, e.message]);
    console.log("FAIL " + name + ": " + e.message);
  }
}

async function frameTimes(page, frames) {
  return page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const times = [];
        let last = performance.now();
        const step = (now) => {
          times.push(now - last);
          last = now;
          if (times.length < n) requestAnimationFrame(step);
          else resolve(times);
        };
        requestAnimationFrame(step);
      }),
    frames
  );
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
      await page.evaluate(([k, v]) => localStorage.setItem("quillmere:" + k, "i:" + v), [m[1], m[2]]);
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
      await page.waitForFunction(() => window.quillScriptResult !== undefined, null, { timeout: 60000 });
      const code = await page.evaluate(() => window.quillScriptResult);
      if (code !== 0) throw new Error(script + " ended with " + code + ": " + (await lastLog(page)));
      query.set("seed", "2");
    }
  } finally {
    await context.close();
  }
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.QUILL_CHROMIUM || "/usr/bin/chromium",
    // No autoplay switch: the page's audio starts suspended, as on a phone, until the first touch.
    args: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
  });
  const { context, page } = await newPhone(browser);
  // Interstitials off for the walk through the screens (they would cover them at every second change).
  await page.goto(base + "?lang=en&ads=interstitial%3Dnofill");

  await check("the policy popup on a fresh page, drawn as on the desktop", async () => {
    await started(page);
    const firstFrame = await page.evaluate(() => window.quillFirstFrameMs);
    figures.push(["load to first frame", firstFrame.toFixed(0) + " ms (goal: under 1500 ms): " + (firstFrame < 1500 ? "met" : "NOT met")]);
    const ok = await visible(page, "PolicyOk");
    await page.waitForTimeout(600); // the popup's own fade
    await screenshotMatches(page, "policy", "policy-en.png", [[540, 1235], [60, 60], [540, 660], [100, 1800]]);
    if (ok.y < 400 || ok.y > 800) throw new Error("the accept button is at " + ok.y);
  });

  await check("accepting the policy reaches the menu, drawn as on the desktop", async () => {
    await tap(page, "PolicyOk");
    await visible(page, "btnPlay");
    await page.waitForTimeout(1500); // the menu's elements come in
    if ((await page.evaluate(() => localStorage.getItem("quillmere:PrivacyPolicyAccepted"))) !== "i:1")
      throw new Error("the acceptance is not in the page's storage");
    await screenshotMatches(page, "menu", "menu-en.png", [[540, 100], [30, 1000], [1050, 1500], [540, 1900]]);
  });

  await check("the menu's frame time", async () => {
    const times = await frameTimes(page, 120);
    const step = await page.evaluate(() => Module.ccall("quill_web_frame_ms", "number", [], []));
    times.sort((a, b) => a - b);
    figures.push(["menu frame interval (median, p95)", times[60].toFixed(1) + " ms, " + times[114].toFixed(1) + " ms"]);
    figures.push(["menu frame work (mean of the app's frame)", step.toFixed(2) + " ms"]);
  });

  await check("a second finger is ignored: only the first pointer taps", async () => {
    const play = await visible(page, "btnPlay");
    const cdp = await page.context().newCDPSession(page);
    const first = { x: 20, y: 20, id: 1 }, second = { x: play.x, y: play.y, id: 2 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [first] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [first, second] });
    await page.waitForTimeout(100);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForTimeout(800);
    await visible(page, "MenuScreen", 100);
    await hidden(page, "ChooseScreen", 100);
    await cdp.detach();
  });

  await check("a board sound reaches the Web Audio output (resumed by the first touch)", async () => {
    await tap(page, "btnPlay");
    await tap(page, "ModeButton2");
    await visible(page, "Item_0_0");
    await page.waitForTimeout(800);
    await screenshotMatches(page, "sound-board", "sound-board-en.png", [[540, 60], [30, 1000]]);
    await page.evaluate(() => (window.quillAudioPeak = 0));
    await tap(page, "Item_0_0");
    await page.waitForTimeout(700);
    const peak = await page.evaluate(() => window.quillAudioPeak);
    if (!(peak > 0.02)) throw new Error("the output's peak is " + peak);
  });

  await check("sharing hands the screenshot to the browser", async () => {
    await tap(page, "btnShare");
    await page.waitForFunction(() => Module.quillShared !== undefined, null, { timeout: 5000 });
    const shared = await page.evaluate(() => Module.quillShared);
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
    await page.evaluate(() => history.back()); // the play screen goes back to the menu
    await visible(page, "MenuScreen");
    await hidden(page, "PlayScreen");
  });

  await check("a voice scan with the fake microphone passes", async () => {
    await tap(page, "btnPlay");
    await tap(page, "ModeButton0"); // the browser's prompt, answered yes
    await page.waitForFunction(() => (Module.quillLog || []).some((l) => l.includes("RequestUserPermission")));
    await page.waitForTimeout(1000);
    await tap(page, "ModeButton0");
    const at = await visible(page, "RecordButton");
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.waitForTimeout(2000);
    await page.mouse.up();
    await visible(page, "LoadIndicator", 3000);
    await visible(page, "ResultPanel", 5000);
    await page.screenshot({ path: path.join(outDir, "voice-result.png") });
  });
  await context.close();

  await check("an unlock bought with a video survives a reload; the Russian menu; a link in a new tab", async () => {
    const phone = await newPhone(browser);
    const p = phone.page;
    await p.goto(base + "quillmere-page.js");
    await p.evaluate(() => {
      localStorage.setItem("quillmere:PrivacyPolicyAccepted", "i:1");
      localStorage.setItem("quillmere:sound_1_0", "i:1"); // an old player: board items from 3 are locked
    });
    const url = base + "?lang=ru&ads=" + encodeURIComponent("interstitial=nofill rewarded=watch video=1");
    await p.goto(url);
    await started(p);
    await tap(p, "btnPlay");
    await tap(p, "ModeButton2");
    await visible(p, "Item_0_3/lock");
    await tap(p, "Item_0_3");
    await tap(p, "PopupYes");
    await hidden(p, "Item_0_3/lock", 6000);
    if ((await p.evaluate(() => localStorage.getItem("quillmere:sound_0_3"))) !== "i:1") throw new Error("the unlock is not stored");
    await p.reload();
    await started(p);
    await tap(p, "btnPlay");
    await tap(p, "ModeButton2");
    await visible(p, "Item_0_4/lock");
    await hidden(p, "Item_0_3/lock", 1000);
    await p.waitForTimeout(1000); // the back key waits for the screen's fade
    await p.evaluate(() => history.back());
    await visible(p, "btnMoreGames");
    await p.waitForTimeout(1500);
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
    if (!/^https?:\/\//.test(opened.url()) || opened.url().startsWith(base) || (await opened.evaluate(() => window.opener !== null).catch(() => false)))
      throw new Error("the link opened as " + opened.url());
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

  await browser.close();
  for (const [what, value] of figures) console.log("figure: " + what + ": " + value);
  const failed = results.filter(([, why]) => why).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log("checks stopped: " + e.stack);
  process.exit(1);
});
