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
  if (location.pathname !== '/' || storedUser('localStorage') || storedUser('sessionStorage')) return;
  document.documentElement.setAttribute('data-prepaint', 'sign-in');
  // The modules of the sign-in screen load at once, beside the start-up code.
  var modules = document.querySelector('meta[name="norvane-sign-in-modules"]');
  var files = modules ? modules.getAttribute('content').split(' ') : [];
  for (var i = 0; i < files.length; i++) {
    if (!files[i]) continue;
    var link = document.createElement('link');
    link.rel = 'modulepreload';
    link.crossOrigin = '';
    link.href = files[i];
    document.head.appendChild(link);
  }
  var boot = (window.__norvaneBoot = { heldForm: null, done: false });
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
