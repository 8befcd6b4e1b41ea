// The page around the app: the options from the page's address, the screen size and safe area
// from the browser, a script fetched from this site when one is named, and what the checks read
// back (the log, the first frame, a script's result).
"use strict";
(function () {
  const params = new URLSearchParams(window.location.search);
  const status = document.getElementById("status");
  const log = [];

  // Options the address may set, and nothing else: a value is one word of the app's own options.
  const valued = ["lang", "ads", "seed", "scene", "dpi", "permission"];
  const flags = ["no-ads", "fps-overlay", "dev-panel"];
  const args = [];
  for (const name of valued) {
    const v = params.get(name);
    if (v !== null && /^[A-Za-z0-9_.,=:|\- ]{1,200}$/.test(v)) args.push("--" + name, v);
  }
  for (const name of flags) if (params.has(name)) args.push("--" + name);
  // "?frame-stats" and "?trace": the files go to the page's own folder, and from there to the
  // person as downloads (the button in the corner, or at a script's end) and to the log.
  const frameFiles = [];
  if (params.has("frame-stats")) frameFiles.push("frame-stats.json");
  if (params.has("trace")) frameFiles.push("trace.json");
  for (const file of frameFiles) args.push(file === "trace.json" ? "--trace" : "--frame-stats", "/" + file);

  // The screen: portrait, at most 1080 pixels wide, in the page's proportions; a landscape page
  // shows a 9:16 phone screen in its middle.
  const cssW = Math.max(1, window.innerWidth), cssH = Math.max(1, window.innerHeight);
  const density = window.devicePixelRatio || 1;
  let screenW = 1080, screenH = 1920;
  if (cssH >= cssW) {
    screenW = Math.min(1080, Math.max(270, Math.round(cssW * density)));
    screenH = Math.round(screenW * cssH / cssW);
  }
  args.push("--screen", screenW + "x" + screenH);

  // The browser's safe area (notches, rounded corners, the gesture bar) in screen pixels.
  const safe = getComputedStyle(document.getElementById("safe"));
  const inset = (side) => parseFloat(safe.getPropertyValue("padding-" + side)) || 0;
  if (cssH >= cssW && (inset("top") || inset("bottom") || inset("left") || inset("right"))) {
    const k = screenW / cssW;
    const x = Math.round(inset("left") * k), y = Math.round(inset("bottom") * k);
    const w = screenW - x - Math.round(inset("right") * k), h = screenH - y - Math.round(inset("top") * k);
    args.push("--safe-area", [x, y, w, h].join(","));
  }

  // A script of this site ("?script=e2e/menu.txt"): fetched, then run at the fixed step.
  const script = params.get("script");
  const scriptOk = script !== null && /^[A-Za-z0-9_\-][A-Za-z0-9_.\-\/]{0,200}$/.test(script) && !script.includes("..");
  if (script !== null && !scriptOk) log.push("page: refused the script '" + script + "' (a path of this site only)");

  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    quillLog: log,
    print: (line) => { log.push(line); console.log(line); },
    printErr: (line) => { log.push(line); console.warn(line); },
    preRun: [],
    onFirstFrame: (at) => {
      status.style.display = "none";
      window.quillFirstFrameMs = at; // from the start of the page's load
    },
    quillScriptDone: (code) => {
      saveFrameFiles(false);
      window.quillScriptResult = code;
      status.textContent = code === 0 ? "script passed" : "script failed (" + code + ")";
      status.style.display = "block";
    },
    quillStartFailed: () => {
      status.textContent = "Quillmere could not start: " + (log.length ? log[log.length - 1] : "no reason given");
      window.quillStartFailed = true;
    },
    setStatus: () => {},
    // A picture handed to the browser as a download (the gallery save, and sharing where the
    // browser cannot share a file).
    quillDownload: (bytes, fileName, type) => {
      const url = URL.createObjectURL(new Blob([bytes], { type: type || "image/png" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = fileName;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    },
  };
  // Files the script reads beside it ("&with=voice.wav,silence.wav"), put where it runs.
  const folder = script !== null && script.includes("/") ? script.substring(0, script.lastIndexOf("/") + 1) : "";
  const companions = (params.get("with") || "").split(",").filter((n) => /^[A-Za-z0-9_\-][A-Za-z0-9_.\-]{0,100}$/.test(n));
  const fetchInto = (url, path, binary) =>
    fetch(url, { credentials: "same-origin" })
      .then((r) => { if (!r.ok) throw new Error("HTTP " + r.status); return binary ? r.arrayBuffer() : r.text(); })
      .then((body) => Module.FS.writeFile(path, binary ? new Uint8Array(body) : body))
      .catch((e) => log.push("page: cannot fetch '" + url + "': " + e.message));
  if (scriptOk) {
    const name = "/scripts/" + script.split("/").pop();
    args.push("--script", name);
    Module.preRun.push(() => {
      Module.addRunDependency("script");
      Module.FS.mkdirTree("/scripts");
      Promise.all([fetchInto(script, name, false)].concat(companions.map((n) => fetchInto(folder + n, "/" + n, true))))
        .finally(() => Module.removeRunDependency("script"));
    });
  }
  Module.preRun.push(() => Module.FS.mkdirTree("/data"));

  // The frame files as they stand: written by the app now (a running app has not stopped), put
  // in the log (the statistics whole, the trace's size) and downloaded.
  function saveFrameFiles(running) {
    if (!frameFiles.length) return;
    if (running) Module._quill_web_write_frame_files();
    for (const file of frameFiles) {
      let text;
      try { text = Module.FS.readFile("/" + file, { encoding: "utf8" }); } catch (e) { continue; }
      Module.print(file === "trace.json" ? "page: trace.json, " + text.length + " bytes" : "page: frame-stats.json " + text.replace(/\s+/g, " "));
      Module.quillDownload(new TextEncoder().encode(text), file, "application/json");
    }
  }
  window.quillSaveFrameFiles = () => saveFrameFiles(true);
  if (frameFiles.length && !scriptOk) {
    const button = document.createElement("button");
    button.textContent = "frame files";
    button.style.cssText = "position:fixed;top:4px;right:4px;z-index:10;font:12px sans-serif;opacity:0.7";
    button.addEventListener("click", () => saveFrameFiles(true));
    document.body.appendChild(button);
  }
})();
