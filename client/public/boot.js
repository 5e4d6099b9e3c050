// Runs before the first paint, at the top of the entry document (the build puts it inline; the
// development server loads it from here). The entry document carries the sign-in
// screen, rendered at build time; it is shown only where the application itself will show it:
// at "/" with no stored session. Until the application takes that markup over, a submitted
// form is held, then submitted again by the application (main.tsx), with what was typed.
(function () {
  function storedUser(storage) {
    try {
      var raw = window[storage].getItem('auth');
      var user = raw ? JSON.parse(raw) : null;
      return !!user && typeof user.token === 'string' && user.token !== '';
    } catch (e) {
      return false;
    }
  }
  function modules(name) {
    var list = document.querySelector('meta[name="' + name + '"]');
    return list ? list.getAttribute('content').split(' ') : [];
  }
  function preload(files) {
    for (var i = 0; i < files.length; i++) {
      if (!files[i]) continue;
      var link = document.createElement('link');
      link.rel = 'modulepreload';
      link.crossOrigin = '';
      link.href = files[i];
      document.head.appendChild(link);
    }
  }
  if (location.pathname !== '/' || storedUser('localStorage') || storedUser('sessionStorage')) {
    preload(modules('norvane-start-modules'));
    return;
  }
  document.documentElement.setAttribute('data-prepaint', 'sign-in');
  // The sign-in screen needs no script before the visitor's first interaction: the start-up
  // code and the screen's modules are fetched once the page has loaded, rather than compete
  // with the document, its style and its font on a slow network.
  // One at a time, in idle moments: each link starts a fetch, which costs the main thread a
  // few milliseconds on a slow phone, so three in one task already made a long one.
  window.addEventListener('load', function () {
    var queue = modules('norvane-start-modules').concat(modules('norvane-sign-in-modules'));
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 0); };
    function next() {
      preload(queue.splice(0, 1));
      if (queue.length) idle(next);
    }
    idle(next);
  });
  // Until the application takes over, which waits for the visitor's first interaction
  // (main.tsx), the screen behaves as the application's: its title, and the e-mail field
  // ready for typing.
  document.title = 'Connexion - Norvane';
  document.addEventListener('DOMContentLoaded', function () {
    var field = document.querySelector('#root input[autocomplete="username"]');
    if (field && (!document.activeElement || document.activeElement === document.body)) field.focus();
  });
  // An interaction before the application's scripts have run is remembered for them.
  var boot = (window.__norvaneBoot = { heldForm: null, done: false, interacted: false });
  var interactions = ['pointerdown', 'touchstart', 'keydown', 'input', 'submit'];
  function interacted() {
    boot.interacted = true;
    for (var j = 0; j < interactions.length; j++) window.removeEventListener(interactions[j], interacted, true);
  }
  for (var k = 0; k < interactions.length; k++) window.addEventListener(interactions[k], interacted, true);
  document.addEventListener(
    'submit',
    function (event) {
      if (boot.done) return;
      event.preventDefault();
      boot.heldForm = event.target;
    },
    true,
  );
})();
