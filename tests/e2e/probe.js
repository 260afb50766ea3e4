// Loaded into a copy of a search page by the end-to-end harness. It tells the
// harness, through pixels it can find in a screenshot, when the page is ready
// for typing, and it paints the controls a test wants to click.
//
// Ready means: the dialog has written its members into the page (the phrase
// box no longer holds the sentinel put there while the page was parsed), the
// window has the keyboard focus and the phrase box has the caret. Typing any
// earlier could be wiped out by the dialog's own write of the phrase.
//
// A 16 x 8 badge in the top left corner of the view:
//   left half   waiting #1313F7, ready on a fresh page #13F7A1,
//               ready on a page loaded by a submission (it has a query) #A113F7
//   right half  the page fits the view #F7F713, it would scroll #F71313
// Elements named by the script element's data-mark (CSS selectors joined by
// "|") get the backgrounds #FE01FD, #01FDFE, #FDFE01 in that order.
(function () {
  "use strict";
  var script = document.currentScript;
  var SENTINEL = "\u2063zembra-probe\u2063";
  var MARKS = ["#FE01FD", "#01FDFE", "#FDFE01"];

  var phrase = document.getElementsByName("p")[0] || document.getElementById("p");
  var engines = document.getElementsByName("engine");
  if (phrase) {
    phrase.value = SENTINEL;
  } else {
    // Without a phrase box the write shows on the radio group instead.
    for (var i = 0; i < engines.length; i++) {
      engines[i].checked = false;
    }
  }

  var selectors = ((script && script.getAttribute("data-mark")) || "").split("|");
  selectors.forEach(function (selector, index) {
    if (!selector) {
      return;
    }
    var found = document.querySelectorAll(selector);
    for (var j = 0; j < found.length; j++) {
      found[j].style.setProperty("background", MARKS[index], "important");
    }
  });

  var ns = "http://www.w3.org/1999/xhtml";
  var badge = document.createElementNS(ns, "div");
  var state = document.createElementNS(ns, "div");
  var fit = document.createElementNS(ns, "div");
  badge.setAttribute("style",
    "position:fixed;left:0;top:0;width:16px;height:8px;margin:0;padding:0;" +
    "border:0;z-index:2147483647;display:flex;pointer-events:none");
  state.setAttribute("style", "width:8px;height:8px;background:#1313F7");
  fit.setAttribute("style", "width:8px;height:8px;background:#1313F7");
  badge.appendChild(state);
  badge.appendChild(fit);
  document.body.appendChild(badge);

  function written() {
    if (phrase) {
      return phrase.value !== SENTINEL;
    }
    for (var i = 0; i < engines.length; i++) {
      if (engines[i].checked) {
        return true;
      }
    }
    return engines.length === 0;
  }

  function caretInPlace() {
    return !phrase || document.activeElement === phrase;
  }

  function tick() {
    var root = document.documentElement;
    var fits = root.scrollWidth <= root.clientWidth && root.scrollHeight <= root.clientHeight;
    fit.style.background = fits ? "#F7F713" : "#F71313";
    if (written() && document.hasFocus() && caretInPlace()) {
      state.style.background = location.search ? "#A113F7" : "#13F7A1";
    } else {
      state.style.background = "#1313F7";
    }
  }
  setInterval(tick, 25);
  // And at once when the window gets the keyboard or the page shows, so that
  // "ready" is not late by a tick (timers of a hidden page run seldom).
  window.addEventListener("focus", tick);
  document.addEventListener("focusin", tick);
  document.addEventListener("visibilitychange", tick);
  tick();
})();
