// Tells the layer which radio button a key of the person's checked without
// moving the focus to it (a keyword typed in a text field, Alt and a
// digit), for assistive technology to say: nothing else tells it, the
// focus staying where it was. Only the person's own keys and typing lead
// to a look at the radio groups; what a page's script does by itself is
// not told. Runs in the layer's script world, where the channel (the
// layer's name, filled in) exists.
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@CHANNEL@"];
  if (!channel) {
    return;
  }
  var known = new Map(); // each group's checked button before the key

  function checkedByGroup() {
    var now = new Map();
    var radios = document.querySelectorAll("input[type=radio]");
    for (var i = 0; i < radios.length; i++) {
      var r = radios[i];
      if (r.checked && r.name !== "") {
        now.set(r.form, (now.get(r.form) || new Map()).set(r.name, r));
      }
    }
    return now;
  }

  function nameOf(radio) {
    var label = radio.getAttribute("aria-label");
    if (label && label.trim() !== "") {
      return label.trim();
    }
    var labels = radio.labels;
    if (labels && labels.length > 0) {
      return labels[0].textContent.replace(/\s+/g, " ").trim();
    }
    return radio.value;
  }

  function look() {
    var now = checkedByGroup();
    now.forEach(function (groups, form) {
      groups.forEach(function (radio, name) {
        var before = known.get(form);
        if (before && before.get(name) !== radio && radio !== document.activeElement) {
          channel.postMessage(nameOf(radio));
        }
      });
    });
    known = now;
  }

  function afterPerson(event) {
    if (!event.isTrusted) {
      return;
    }
    // Before the page's own handlers act on it (the layer's come first).
    known = checkedByGroup();
    window.setTimeout(look, 0);
  }

  window.addEventListener("keydown", afterPerson, true);
  window.addEventListener("input", afterPerson, true);
})();
