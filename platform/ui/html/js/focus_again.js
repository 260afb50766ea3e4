// Gives the focused element of the page the focus once more, so that
// assistive technology hears where the focus is after a menu of the window
// closed over it (the focus never left the page, and nothing else says so).
// A text field is laid out anew first: a screen reader that kept it as the
// place of the caret would take its focus for no news.
(function () {
  var el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement || typeof el.focus !== "function") {
    return;
  }
  el.blur();
  var had = el.hasAttribute("style");
  var value = el.style.getPropertyValue("display");
  var priority = el.style.getPropertyPriority("display");
  el.style.setProperty("display", "none", "important");
  void el.offsetWidth;
  if (value !== "") {
    el.style.setProperty("display", value, priority);
  } else {
    el.style.removeProperty("display");
  }
  if (!had && el.getAttribute("style") === "") {
    el.removeAttribute("style");
  }
  void el.offsetWidth;
  el.focus({ preventScroll: true });
})();
