// Tells the layer, once the page's load has ended, what find_page_problem.js
// finds in it, so that the layer need not ask the page again when it hears
// that the load has finished. Runs from the document's start, in the layer's
// script world; the channel exists only there. The check waits for the load
// event and comes after the page's own load handlers: it is added to that
// event only as the document becomes complete, just before the event.
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@CHANNEL@"];
  var find = "@FIND@";
  if (!channel) {
    return;
  }
  // The engine's own events only: the page's scripts could dispatch these
  // too, and have the check made early or more than once.
  document.addEventListener("readystatechange", function (event) {
    if (!event.isTrusted || document.readyState !== "complete") {
      return;
    }
    window.addEventListener("load", function (load) {
      if (load.isTrusted) {
        channel.postMessage(find());
      }
    });
  });
})();
