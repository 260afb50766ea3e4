// Gives the focused element of the page the focus once more, so that
// assistive technology hears where the focus is after a menu of the window
// closed over it (the focus never left the page, and nothing else says so).
// A text field is laid out anew first: a screen reader that kept it as the
// place of the caret would take its focus for no news.
/* global layOutAnew */
(function () {
  var el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement || typeof el.focus !== "function") {
    return;
  }
  el.blur();
  layOutAnew(el);
  el.focus({ preventScroll: true });
})();
