// Tells the layer of each click that the web engine itself made (a trusted
// event), as it starts: the layer takes one for the person's when no key or
// click of theirs reached the window for it, as when a screen reader's
// "activate" presses a button. A page's script can make no such click: its
// own are untrusted. Runs in the layer's script world, where the channel
// (the layer's name, filled in) exists.
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@CHANNEL@"];
  if (!channel) {
    return;
  }
  window.addEventListener("click", function (event) {
    if (event.isTrusted) {
      channel.postMessage(0);
    }
  }, true);
})();
