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

  // The screen's size, density and safe area are the app's to read from the page, as it is now
  // and each time it changes shape (the phone turned).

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
    quillDownload: (bytes, fileName) => {
      const url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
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
})();
