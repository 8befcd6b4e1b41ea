// The page around the app: the options from the page's address, the screen size and safe area
// from the browser, a script fetched from this site when one is named, the audio and microphone
// as a phone gives them (sound from the first touch, the permission read at load, the track
// stopped after a scan), the loading and closed screens, and what the checks read back (the log,
// the first frame, a script's result).
//
// Sections: options; audio contexts; microphone; the page's own screens; the module.
"use strict";
(function () {
  const params = new URLSearchParams(window.location.search);
  const status = document.getElementById("status");
  const log = [];
  const say = (line) => { log.push(line); console.log(line); };

  // ---- options -------------------------------------------------------------------------------
  // Options the address may set, and nothing else: a value is one word of the app's own options.
  const valued = ["lang", "ads", "seed", "scene", "dpi", "permission"];
  const flags = ["no-ads", "fps-overlay", "dev-panel"];
  const args = [];
  for (const name of valued) {
    const v = params.get(name);
    if (v === null) continue;
    if (/^[A-Za-z0-9_.,=:|\- ]{1,200}$/.test(v)) args.push("--" + name, v);
    else say("page: refused the option " + name + " (letters, digits and _.,=:|- only, up to 200)");
  }
  for (const name of flags) if (params.has(name)) args.push("--" + name);
  // "?frame-stats" and "?trace": the files go to the page's own folder, and from there to the
  // person as downloads (the button in the corner, or at a script's end) and to the log.
  const frameFiles = [];
  if (params.has("frame-stats")) frameFiles.push("frame-stats.json");
  if (params.has("trace")) frameFiles.push("trace.json");
  for (const file of frameFiles) args.push(file === "trace.json" ? "--trace" : "--frame-stats", "/" + file);
  const russian = (params.get("lang") || navigator.language || "").toLowerCase().startsWith("ru");

  // ?record: the play is written as a script (docs/scripts.md, "Recording"); F2, or leaving the
  // page, ends it and offers the script and the microphone's WAVs as downloads.
  const recording = params.has("record") && !params.has("script");
  if (recording) args.push("--record", "play.script");

  // A script of this site ("?script=e2e/menu.txt"): fetched, then run at the fixed step.
  const script = params.get("script");
  const scriptOk = script !== null && /^[A-Za-z0-9_\-][A-Za-z0-9_.\-\/]{0,200}$/.test(script) && !script.includes("..");
  if (script !== null && !scriptOk) say("page: refused the script '" + script + "' (a path of this site only)");

  // ---- audio contexts ------------------------------------------------------------------------
  // Every AudioContext made on this page is kept, and each one that is suspended (or, on iOS,
  // interrupted) is resumed on every user activation and when the page comes back to the front:
  // browsers start a context suspended and let it run only from inside such an event, and
  // touchstart is not one of them.
  const contexts = [];
  const Native = window.AudioContext || window.webkitAudioContext;
  if (Native) {
    const Kept = class extends Native {
      constructor(...rest) {
        super(...rest);
        contexts.push(this);
        if (!window.quillAudioContext) window.quillAudioContext = this; // the one the app plays through
      }
    };
    window.AudioContext = Kept;
    if (window.webkitAudioContext) window.webkitAudioContext = Kept;
  }
  const resumeAudio = () => {
    for (const c of contexts) if (c.state === "suspended" || c.state === "interrupted") c.resume().catch(() => {});
  };
  for (const type of ["pointerup", "touchend", "click", "keydown"])
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "visible") resumeAudio(); });
  window.addEventListener("pageshow", resumeAudio);

  // ---- microphone ----------------------------------------------------------------------------
  // The permission as the browser holds it ("granted", "denied", "prompt"; "unknown" where the
  // Permissions API does not know the microphone), read at load and followed as it changes, so a
  // grant from an earlier visit counts at the first tap.
  window.quillMicrophoneState = "unknown";
  if (navigator.permissions && navigator.permissions.query) {
    navigator.permissions.query({ name: "microphone" }).then((s) => {
      window.quillMicrophoneState = s.state;
      s.onchange = () => { window.quillMicrophoneState = s.state; };
    }, () => {});
  }
  // Every microphone stream the page is given, so a scan's end can stop its tracks (the recording
  // indicator goes off). A stream that arrives after the stop it was asked before is stopped at once.
  const streams = new Set();
  let micGeneration = 0;
  const media = navigator.mediaDevices;
  if (media && media.getUserMedia) {
    const getUserMedia = media.getUserMedia.bind(media);
    media.getUserMedia = (constraints) => {
      const asked = micGeneration;
      return getUserMedia(constraints).then((stream) => {
        if (asked !== micGeneration) stream.getTracks().forEach((t) => t.stop());
        else streams.add(stream);
        return stream;
      });
    };
  }
  window.quillLiveMicrophoneTracks = () => {
    let live = 0;
    for (const s of streams) for (const t of s.getTracks()) if (t.readyState === "live") ++live;
    return live;
  };

  // ---- the page's own screens ----------------------------------------------------------------
  const panel = (id, title, text, button, onTap) => {
    let box = document.getElementById(id);
    if (!box) {
      box = document.createElement("div");
      box.id = id;
      box.className = "quill-panel";
      box.innerHTML = "<div class='quill-card'><h1></h1><p></p><button type='button'></button></div>";
      document.body.appendChild(box);
    }
    box.querySelector("h1").textContent = title;
    box.querySelector("p").textContent = text;
    const b = box.querySelector("button");
    b.textContent = button;
    b.onclick = () => onTap(box);
    box.style.display = "flex";
    return box;
  };
  const microphoneDenied = () =>
    panel(
      "quill-microphone",
      russian ? "Нет доступа к микрофону" : "The microphone is not allowed",
      russian
        ? "Для голосового сканирования нужен микрофон. Чтобы разрешить его снова, откройте настройки сайта (значок слева от адреса), выберите «Микрофон» → «Разрешить» и снова нажмите на режим."
        : "The voice scan listens through the microphone. To allow it again, open the site settings (the icon left of the address), set Microphone to Allow, then tap the mode again.",
      "OK",
      (box) => { box.style.display = "none"; }
    );
  const microphoneMissing = () =>
    panel(
      "quill-microphone",
      russian ? "Микрофон не найден" : "No microphone found",
      russian ? "Подключите микрофон и снова нажмите на режим." : "Connect a microphone, then tap the mode again.",
      "OK",
      (box) => { box.style.display = "none"; }
    );
  // The app quit (back on its menu) but the browser has nowhere to go back to: the tab's first page.
  const closed = () => {
    window.quillClosed = true;
    document.body.classList.remove("running");
    document.getElementById("loading").style.display = "none";
    panel(
      "quill-closed",
      "Quillmere",
      russian ? "Приложение закрыто." : "The app is closed.",
      russian ? "Открыть снова" : "Open again",
      () => window.location.reload()
    );
  };
  window.addEventListener("pageshow", (e) => { if (e.persisted && window.quillQuit) closed(); });

  // The loading screen shows the bytes as they arrive: the packed assets as the module reports
  // them ("Downloading data... (12/345)") and the wasm as its stream is read (still compiled
  // while it streams).
  const bar = document.getElementById("bar");
  const mb = (b) => (b / 1048576).toFixed(1);
  const loaded = { wasm: [0, 0], data: [0, 0] };
  const showLoaded = () => {
    if (window.quillStartFailed || window.quillFirstFrameMs !== undefined) return;
    const got = loaded.wasm[0] + loaded.data[0], all = loaded.wasm[1] + loaded.data[1];
    if (!(all > 0)) return;
    status.textContent = (russian ? "Загрузка… " : "Loading… ") + mb(got) + (russian ? " из " : " of ") + mb(all) + " MB";
    if (bar) bar.style.width = Math.min(100, (100 * got) / all).toFixed(1) + "%";
  };
  const setStatus = (text) => {
    const m = /\((\d+)\/(\d+)\)/.exec(text || "");
    if (!m) return;
    loaded.data = [+m[1], +m[2]];
    showLoaded();
  };
  const nativeFetch = window.fetch && window.fetch.bind(window);
  if (nativeFetch && window.ReadableStream && window.Response) {
    window.fetch = (input, init) => {
      const wasm = typeof input === "string" && /(^|\/)quillmere\.wasm$/.test(input);
      return nativeFetch(input, init).then((response) => {
        const size = +response.headers.get("Content-Length");
        if (!wasm || !response.ok || !response.body || !(size > 0)) return response;
        loaded.wasm = [0, size];
        const reader = response.body.getReader();
        const counted = new ReadableStream({
          pull: (controller) =>
            reader.read().then(({ done, value }) => {
              if (done) return controller.close();
              loaded.wasm[0] += value.byteLength;
              showLoaded();
              controller.enqueue(value);
            }),
          cancel: (why) => reader.cancel(why),
        });
        return new Response(counted, { status: response.status, statusText: response.statusText, headers: response.headers });
      });
    };
  }

  // The app's files kept for visits without a network (sw.js), registered once the app runs so
  // a first visit's download has the line to itself.
  const keepOffline = () => {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    setTimeout(() => {
      navigator.serviceWorker.register("sw.js").then(
        (r) => { window.quillServiceWorker = r; },
        (e) => say("page: the app's files are not kept for offline visits: " + e.message)
      );
    }, 1000);
  };

  // ---- the module ----------------------------------------------------------------------------
  const startFailed = (why) => {
    if (window.quillStartFailed) return;
    window.quillStartFailed = true;
    document.body.classList.add("failed");
    status.textContent = "Quillmere could not start: " + why;
    say("page: Quillmere could not start: " + why);
  };
  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    quillLog: log,
    print: (line) => { log.push(line); console.log(line); },
    printErr: (line) => { log.push(line); console.warn(line); },
    preRun: [],
    onFirstFrame: (at) => {
      document.body.classList.add("running");
      window.quillFirstFrameMs = at; // from the start of the page's load
      keepOffline();
    },
    quillScriptDone: (code) => {
      saveFrameFiles(false);
      window.quillScriptResult = code;
      document.body.classList.remove("running");
      status.textContent = code === 0 ? "script passed" : "script failed (" + code + ")";
    },
    // Start-up refused (a bad option, a missing file): the reason given, or the last line the
    // app said, on the page.
    quillStartFailed: (why) => {
      const last = why || log.filter((l) => l.trim() && !l.startsWith("page: ")).pop();
      startFailed(last ? last.trim() : "no reason given");
    },
    onAbort: (what) => startFailed(String(what)),
    setStatus,
    quillMicrophoneDenied: microphoneDenied,
    quillMicrophoneMissing: microphoneMissing,
    quillStopMicrophone: () => {
      ++micGeneration;
      for (const s of streams) s.getTracks().forEach((t) => t.stop());
      streams.clear();
    },
    quillClosed: closed,
    // A picture handed to the browser as a download (the gallery save, and sharing where the
    // browser cannot share a file).
    quillDownload: (bytes, fileName, type) => {
      type = type || (fileName.endsWith(".wav") ? "audio/wav" : fileName.endsWith(".png") ? "image/png" : "text/plain");
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      const a = document.createElement("a");
      a.href = url;
      a.download = fileName;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    },
  };
  // An error thrown by the app's own scripts before its first frame: the page says so.
  window.addEventListener("error", (e) => {
    if (window.quillFirstFrameMs === undefined && /\/quillmere(-page)?\.js$/.test(e.filename || "")) startFailed(e.message);
  });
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
  if (recording) {
    let saved = false;
    const save = () => {
      if (saved || !Module.ccall || !Module.ccall("quill_web_record_finish", "number", [], [])) return;
      saved = true;
      const names = Module.FS.readdir("/").filter((n) => n === "play.script" || /^play-mic-\d+\.wav$/.test(n));
      window.quillRecorded = Module.FS.readFile("/play.script", { encoding: "utf8" });
      for (const n of names) Module.quillDownload(Module.FS.readFile("/" + n), n);
      Module.print("page: the recording is saved (" + names.join(", ") + ")");
    };
    window.addEventListener("keydown", (e) => { if (e.key === "F2") { e.preventDefault(); save(); } }, true);
    window.addEventListener("pagehide", save);
    document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") save(); });
  }
})();
