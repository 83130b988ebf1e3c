// Runs inside the game's module before it starts (emscripten --pre-js).
// - /persist is the browser's lasting storage (IndexedDB): read in before main() runs, and
//   written back after any frame in which a file in it changed, and when the page is hidden
//   or closed, so a win survives a reload or a tab closed right after it.
// - The game's log goes to the console: its error lines as console errors, the rest as logs.
// - Download progress goes to the page's loading screen (window.hpLoading in index.html).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('persist');
  FS.syncfs(true, function (err) {
    if (err) console.warn('haulpark: the saved progress could not be read (' + err + ')');
    removeRunDependency('persist');
  });
});

if (typeof document !== 'undefined') (function () {
  var lastSignature = '';
  var syncing = false;
  var again = false;

  function signature(path) {
    var out = '';
    var names;
    try { names = FS.readdir(path); } catch (e) { return out; }
    names.sort();
    for (var i = 0; i < names.length; ++i) {
      if (names[i] === '.' || names[i] === '..') continue;
      var p = path + '/' + names[i];
      var st = FS.stat(p);
      if (FS.isDir(st.mode)) out += signature(p);
      else out += p + ':' + st.size + ':' + st.mtime.getTime() + ';';
    }
    return out;
  }

  function sync() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('haulpark: progress not saved to the browser (' + err + ')');
      if (again) { again = false; sync(); }
    });
  }

  Module.hpStorageChanged = function () {
    var s = signature('/persist');
    if (s === lastSignature) return;
    lastSignature = s;
    sync();
  };
  Module.hpSaveNow = function () {
    lastSignature = signature('/persist');
    sync();
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.calledRun) Module.hpSaveNow();
  });
  window.addEventListener('pagehide', function () { if (Module.calledRun) Module.hpSaveNow(); });
})();

Module.print = function (text) { console.log(text); };
Module.printErr = function (text) {
  if (/\[(error|critical)\]/.test(text)) console.error(text);
  else console.log(text);
};
if (typeof window !== 'undefined') {
  Module.setStatus = function (text) { if (window.hpLoading) window.hpLoading.status(text); };
  Module.monitorRunDependencies = function (left) {
    if (window.hpLoading) window.hpLoading.dependencies(left);
  };
}
