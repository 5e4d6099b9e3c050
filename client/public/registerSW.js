// Registers the service worker once the page has loaded and the browser is idle, so that its
// installation (which downloads every file of the build) does not compete with the start-up.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', function () {
    var register = function () {
      navigator.serviceWorker.register('/sw.js', { scope: '/' });
    };
    if ('requestIdleCallback' in window) window.requestIdleCallback(register, { timeout: 5000 });
    else setTimeout(register, 2000);
  });
}
