/* global elementsNamed */
// Tells the layer each value the person gives the page's form fields, as it
// changes, so that the layer can write them back into the page when the
// page has to be loaded again (its web process died under it). Runs from the
// document's start, in the layer's script world, after script_helpers.js
// (a radio's position is among what elementsNamed finds, as the layer's
// lookups count it); the channel exists only there. Only the person's own
// input counts (trusted events): a change the page's script makes is the
// page's to make again. Password fields are not kept. A message names the field as the layer's lookups do (its name, else
// its id) and gives what write_members.js writes back:
//   {k: "v", n, v}     the value of a text field, text area or list
//   {k: "r", n, i}     the radio button at position i of those n names
//   {k: "c", n, c, d}  a check box's checked and indeterminate
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@CHANNEL@"];
  if (!channel) {
    return;
  }
  var SKIP = { password: true, file: true, hidden: true, submit: true, button: true, reset: true, image: true };


  function keep(el) {
    if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement)) {
      return;
    }
    var n = el.getAttribute("name") || el.id;
    if (!n) {
      return;
    }
    var message;
    if (el instanceof HTMLInputElement && el.type === "radio") {
      var i = elementsNamed(n).indexOf(el);
      if (!el.checked || i < 0) {
        return;
      }
      message = { k: "r", n: n, i: i };
    } else if (el instanceof HTMLInputElement && el.type === "checkbox") {
      message = { k: "c", n: n, c: el.checked, d: el.indeterminate };
    } else if (el instanceof HTMLInputElement && SKIP[el.type] === true) {
      return;
    } else {
      message = { k: "v", n: n, v: String(el.value) };
    }
    channel.postMessage(message).catch(function () {});
  }

  function changed(event) {
    if (event.isTrusted) {
      keep(event.target);
    }
  }
  window.addEventListener("input", changed, true);
  window.addEventListener("change", changed, true);
  // A value the person chose by a click or a key that no input event tells
  // of (an earlier entry taken from the auto-complete list): read once the
  // click's or key's own handlers have made it.
  function afterwards(event) {
    if (event.isTrusted) {
      setTimeout(function () {
        keep(document.activeElement);
      }, 0);
    }
  }
  window.addEventListener("click", afterwards, true);
  window.addEventListener("keyup", afterwards, true);
})();
