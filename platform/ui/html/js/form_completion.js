// The page side of form auto-complete: the layer runs it in a script world
// of its own in every page of the HTML dialog (when the dialog asks for
// auto-complete). It draws the list of earlier entries under the text field
// being typed in, inside a closed shadow tree so that the page's styles and
// scripts neither change nor read it, and takes the keys that drive it. It
// asks the layer for a field's entries and tells it what to forget through
// the message channel, which exists only in that world, and tells it what
// each submitted form sends from its text fields (never from a password
// field or one with autocomplete="off", on itself or on its form).
// The channel's name is the layer's, filled in where the script reads it.
//
// Keys: Down opens the list (highlighting the newest match) or moves down,
// Up moves up, Return takes the highlighted entry and goes on as Return does
// in the field (the form is submitted with it), Escape closes the list (and
// only the list), Delete forgets the highlighted entry, Tab closes the list.
// A click takes an entry without submitting. Matching ignores case; the
// newest entries come first.
//
// Suggestions: at a pause in typing the script asks the layer for
// suggestions of what the field holds; the layer decides whether anything is
// asked and where, fetches the answer itself (this world has no network) and
// gives back the entries, which follow the earlier entries in the list,
// marked as suggestions to the eye and to a screen reader. An answer for
// anything but what the field holds now is dropped, and nothing waits for
// one: Return sends what the field holds. Delete forgets earlier entries
// only. Entries are text, set as text, never as markup.
//
// Only the person's own keys and clicks drive the list (events the engine
// marks trusted): the page's scripts share the document and can dispatch
// events of their own, and must neither walk the list to read the entries
// nor make it forget one.
/* global layOutAnew */
(function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@CHANNEL@"];
  if (!channel) {
    return;
  }
  var NS = "http://www.w3.org/1999/xhtml";
  var TEXT = { text: true, search: true, email: true, url: true, tel: true };
  var MOST = 50;
  var PAUSE = 150; // after the last key, before suggestions are asked for
  var MOST_SUGGESTED = 10;
  var SUGGESTED = "@SUGGESTED@"; // a suggestion's name to a screen reader
  var CSS =
    ".list{box-sizing:border-box;margin:0;padding:2px 0;overflow-x:hidden;overflow-y:auto;" +
    "background:Field;color:FieldText;border:1px solid GrayText;border-radius:3px;" +
    "box-shadow:0 3px 8px rgba(0,0,0,0.35)}" +
    ".item{padding:3px 6px;white-space:pre;overflow:hidden;text-overflow:ellipsis;cursor:default}" +
    ".item.suggested{font-style:italic}" +
    ".item.first{border-top:1px solid GrayText;margin-top:2px}" +
    ".item.active{background:Highlight;color:HighlightText}";

  function off(value) {
    return typeof value === "string" && value.trim().toLowerCase() === "off";
  }

  // As browsers read it: the field's own attribute decides when it has one,
  // otherwise its form's.
  function autocompleteOff(el) {
    var own = el.getAttribute("autocomplete");
    if (own !== null && own.trim() !== "") {
      return off(own);
    }
    return !!el.form && off(el.form.getAttribute("autocomplete"));
  }

  function completes(el) {
    return el instanceof HTMLInputElement && TEXT[el.type] === true && el.name !== "" &&
      !el.readOnly && !el.disabled && !autocompleteOff(el);
  }

  // What a form sends is kept, field by field, once the page's own
  // handlers have had their say (they may still change a value, or stop
  // the submission). Only a submission the browser itself started counts.
  window.addEventListener("submit", function (event) {
    var form = event.target;
    if (!event.isTrusted || event.defaultPrevented || !(form instanceof HTMLFormElement)) {
      return;
    }
    var fields = [];
    var inputs = form.elements;
    for (var i = 0; i < inputs.length; i++) {
      var el = inputs[i];
      if (completes(el) && el.value !== "") {
        fields.push(el.name, el.value);
      }
    }
    if (fields.length > 0) {
      channel.postMessage({ op: "record", fields: fields }).catch(function () {});
    }
  });

  var host = null;
  var list = null;
  var field = null;
  var shown = [];
  var active = -1;
  var asked = 0;
  var fromHistory = 0; // how many of the entries shown are earlier ones (they come first)

  function itemOf(node) {
    while (node && node !== list) {
      if (node.nodeType === 1 && node.getAttribute("class") !== null &&
          node.getAttribute("class").split(" ").indexOf("item") >= 0) {
        return node;
      }
      node = node.parentNode;
    }
    return null;
  }

  // Styles of ours on an element in the page's tree, where the page's own
  // style sheets would otherwise win.
  function pin(el, properties) {
    Object.keys(properties).forEach(function (name) {
      el.style.setProperty(name, properties[name], "important");
    });
  }

  function build() {
    host = document.createElementNS(NS, "div");
    var root = host.attachShadow({ mode: "closed" });
    var style = document.createElementNS(NS, "style");
    style.textContent = CSS;
    list = document.createElementNS(NS, "div");
    list.setAttribute("class", "list");
    root.appendChild(style);
    root.appendChild(list);
    pin(host, {
      "all": "initial", "display": "block", "position": "fixed", "z-index": "2147483647",
      "margin": "0", "padding": "0"
    });
    host.setAttribute("aria-hidden", "true");
    buildTold();
    // A press on the list leaves the caret in the field.
    list.addEventListener("mousedown", function (event) {
      if (!event.isTrusted) {
        return;
      }
      event.preventDefault();
      var item = itemOf(event.target);
      if (item && event.button === 0) {
        take(Number(item.getAttribute("data-index")));
      }
    });
    list.addEventListener("mousemove", function (event) {
      if (!event.isTrusted) {
        return;
      }
      var item = itemOf(event.target);
      if (item) {
        highlight(Number(item.getAttribute("data-index")));
      }
    });
  }

  // What assistive technology reads of the list. A field can name neither
  // the list nor its entries in the closed shadow tree, so beside it stands
  // a listbox out of sight in the page's own tree with one option for each
  // entry, so that a screen reader counts them and tells the place of the
  // highlighted one (Orca counts the options themselves). Only the
  // highlighted option holds its entry's text: the page can read that one
  // entry while it is highlighted, never the others. Each move puts new
  // options there: a screen reader keeps what it learnt of an object, so a
  // reused one would be read with its old name. Options are named by ids (a
  // change the engine reports, unlike element references), made unlikely
  // to meet one of the page's own.
  var told = null;
  var stem = "zembra-forms-" + Math.random().toString(36).slice(2);
  var toldCount = 0;

  function buildTold() {
    told = document.createElementNS(NS, "div");
    told.setAttribute("role", "listbox");
    told.id = stem;
    pin(told, {
      "all": "initial", "display": "block", "position": "fixed", "left": "0", "top": "0",
      "width": "1px", "height": "1px", "overflow": "hidden", "clip-path": "inset(50%)",
      "white-space": "nowrap"
    });
  }

  function tellEntry(index) {
    while (told.firstChild) {
      told.removeChild(told.firstChild);
    }
    if (index < 0) {
      return null;
    }
    var highlighted = null;
    ++toldCount;
    for (var i = 0; i < shown.length; i++) {
      var option = document.createElementNS(NS, "div");
      option.setAttribute("role", "option");
      option.setAttribute("aria-selected", i === index ? "true" : "false");
      option.setAttribute("aria-posinset", String(i + 1));
      option.setAttribute("aria-setsize", String(shown.length));
      option.id = stem + "-" + toldCount + "-" + i;
      if (i === index) {
        var text = shown[index].replace(/[\t\r\n]+/g, " ");
        option.textContent = text;
        if (i >= fromHistory) {
          option.setAttribute("aria-label", SUGGESTED.split("%s").join(text));
        }
        highlighted = option;
      }
      told.appendChild(option);
    }
    return highlighted;
  }

  function isOpen() {
    return !!host && host.isConnected && shown.length > 0;
  }

  // The window takes Escape before the page (a busy page would never hand
  // it back); while the list is open it asks for Escape to reach the list.
  var toldOpen = false;
  function tellOpen(open) {
    if (open !== toldOpen) {
      toldOpen = open;
      channel.postMessage({ op: "list", open: open }).catch(function () {});
    }
  }

  function hide() {
    if (host && host.isConnected) {
      host.parentNode.removeChild(host);
    }
    if (told && told.isConnected) {
      told.parentNode.removeChild(told);
    }
    shown = [];
    fromHistory = 0;
    active = -1;
    tellOpen(false);
    if (field) {
      expose(field, false, -1);
    }
  }

  // For assistive technology the field and the list are a combo box: the
  // field says that it controls the list and whether the list is open, and
  // the highlighted entry is its active descendant, so that a screen reader
  // reads each entry as Down and Up reach it. The references are element
  // references (ids cannot reach into the list's closed shadow tree); a
  // role or mode the page gave the field itself is left as it is.
  function expose(target, open, index) {
    if (!target.hasAttribute("role")) {
      target.setAttribute("role", "combobox");
    }
    if (!target.hasAttribute("aria-autocomplete")) {
      target.setAttribute("aria-autocomplete", "list");
    }
    target.setAttribute("aria-expanded", open ? "true" : "false");
    if (!told) {
      return;
    }
    // Named while the list is in the page: the reference is followed when
    // it is written.
    if (open) {
      target.setAttribute("aria-controls", told.id);
    } else {
      target.removeAttribute("aria-controls");
    }
    var option = tellEntry(open ? index : -1);
    if (option) {
      target.setAttribute("aria-activedescendant", option.id);
    } else {
      target.removeAttribute("aria-activedescendant");
    }
  }

  function place() {
    var r = field.getBoundingClientRect();
    var cs = getComputedStyle(field);
    var below = window.innerHeight - r.bottom - 2;
    var above = r.top - 2;
    var s = host.style;
    s.setProperty("color-scheme", cs.getPropertyValue("color-scheme") || "normal", "important");
    s.setProperty("left", r.left + "px", "important");
    s.setProperty("width", r.width + "px", "important");
    list.style.font = cs.font;
    if (below >= 60 || below >= above) {
      s.setProperty("top", (r.bottom + 1) + "px", "important");
      s.removeProperty("bottom");
      list.style.maxHeight = Math.max(below, 0) + "px";
    } else {
      s.setProperty("bottom", (window.innerHeight - r.top + 1) + "px", "important");
      s.removeProperty("top");
      list.style.maxHeight = Math.max(above, 0) + "px";
    }
  }

  function itemClass(index) {
    var name = "item";
    if (index >= fromHistory) {
      name += index === fromHistory && fromHistory > 0 ? " suggested first" : " suggested";
    }
    return index === active ? name + " active" : name;
  }

  // The entries, the first count of them earlier ones, the rest suggestions.
  function show(entries, count) {
    if (!host) {
      build();
    }
    shown = entries;
    fromHistory = count === undefined ? entries.length : count;
    active = -1;
    while (list.firstChild) {
      list.removeChild(list.firstChild);
    }
    entries.forEach(function (text, index) {
      var item = document.createElementNS(NS, "div");
      item.setAttribute("class", itemClass(index));
      item.setAttribute("role", "option");
      item.setAttribute("data-index", String(index));
      item.textContent = text.replace(/[\t\r\n]+/g, " ");
      list.appendChild(item);
    });
    if (!host.isConnected) {
      document.documentElement.appendChild(host);
      document.documentElement.appendChild(told);
    }
    place();
    tellOpen(entries.length > 0);
    expose(field, entries.length > 0, -1);
  }

  function highlight(index) {
    active = index >= 0 && index < shown.length ? index : -1;
    var items = list.childNodes;
    for (var i = 0; i < items.length; i++) {
      items[i].setAttribute("class", itemClass(i));
      items[i].setAttribute("aria-selected", i === active ? "true" : "false");
    }
    if (active >= 0) {
      items[active].scrollIntoView({ block: "nearest" });
    }
    expose(field, true, active);
  }

  // Asks the layer for the field's entries and shows those that begin with
  // what the field holds when the answer comes. Keys for the list that a
  // fast typist sends after a Down, before the answer is here, wait for it
  // (see holdKey), so that Down and Return at once take the newest match.
  var awaited = 0;
  var heldKeys = [];

  function update(evenIfEmpty, highlightFirst) {
    var target = field;
    var ticket = ++asked;
    if (highlightFirst) {
      // Escape meanwhile is for the list about to open, not the window.
      tellOpen(true);
      awaited = ticket;
      window.setTimeout(function () {
        if (awaited === ticket) {
          answered(ticket);
        }
      }, 1000);
    }
    channel.postMessage({ op: "entries", name: target.name }).then(function (entries) {
      if (ticket !== asked || field !== target || document.activeElement !== target) {
        answered(ticket);
        return;
      }
      var typed = target.value;
      if (typed === "" && !evenIfEmpty) {
        hide();
        return;
      }
      var low = typed.toLowerCase();
      var matches = (Array.isArray(entries) ? entries : []).filter(function (entry) {
        return typeof entry === "string" && entry !== typed && entry.toLowerCase().startsWith(low);
      }).slice(0, MOST);
      earlier = { field: target, text: typed, entries: matches };
      var extra = suggestionsFor(target, typed, matches);
      if (matches.length + extra.length === 0) {
        hide();
      } else {
        show(matches.concat(extra), matches.length);
        if (highlightFirst) {
          highlight(0);
        }
      }
      answered(ticket);
    }, function () {
      hide();
      answered(ticket);
    });
  }

  // The earlier entries last shown, and the last suggestions, each with the
  // field and the text they were for.
  var earlier = { field: null, text: null, entries: [] };
  var suggested = null;
  var suggestTimer = 0;
  var suggestAsked = 0;
  var suggestPending = false;

  function suggestionsFor(target, typed, matches) {
    if (!suggested || suggested.field !== target || suggested.text !== typed) {
      return [];
    }
    var seen = {};
    [typed].concat(matches).forEach(function (entry) {
      seen[entry.toLowerCase()] = true;
    });
    return suggested.entries.filter(function (entry) {
      if (typeof entry !== "string" || entry.trim() === "" || seen[entry.toLowerCase()] === true) {
        return false;
      }
      seen[entry.toLowerCase()] = true;
      return true;
    }).slice(0, MOST_SUGGESTED);
  }

  // Nothing more comes of the suggestions asked for or about to be (those
  // already here stay, for the text they are for).
  function quiet() {
    if (suggestTimer !== 0) {
      window.clearTimeout(suggestTimer);
      suggestTimer = 0;
    }
    ++suggestAsked;
    if (suggestPending) {
      suggestPending = false;
      channel.postMessage({ op: "quiet" }).catch(function () {});
    }
  }

  // The field's text changed: suggestions for it are asked once typing
  // pauses, and those for the text before are no longer shown.
  function suggestLater(target) {
    quiet();
    suggested = null;
    suggestTimer = window.setTimeout(function () {
      suggestTimer = 0;
      askSuggestions(target);
    }, PAUSE);
  }

  function askSuggestions(target) {
    if (field !== target || document.activeElement !== target || target.value === "") {
      return;
    }
    var text = target.value;
    var ticket = ++suggestAsked;
    suggestPending = true;
    channel.postMessage({ op: "suggest", name: target.name, text: text }).then(function (entries) {
      if (ticket !== suggestAsked) {
        return;
      }
      suggestPending = false;
      if (field !== target || document.activeElement !== target || target.value !== text ||
          !Array.isArray(entries) || entries.length === 0) {
        return;
      }
      suggested = { field: target, text: text, entries: entries };
      var history = earlier.field === target && earlier.text === text ? earlier.entries : [];
      var extra = suggestionsFor(target, text, history);
      if (extra.length === 0) {
        return;
      }
      var keep = isOpen() ? active : -1;
      show(history.concat(extra), history.length);
      if (keep >= 0) {
        highlight(keep);
      }
    }, function () {
      if (ticket === suggestAsked) {
        suggestPending = false;
      }
    });
  }

  function holdKey(event) {
    if (awaited === 0 || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) {
      return false;
    }
    if (["ArrowDown", "ArrowUp", "Enter", "Escape", "Delete"].indexOf(event.key) < 0) {
      return false;
    }
    heldKeys.push(event.key);
    if (event.key === "Escape") {
      tellOpen(false); // the list will close with it: another is the window's
    }
    return true;
  }

  // The answer a Down waited for is here (or will never be): the keys held
  // meanwhile act as they would have, and a held Return sends the form as
  // the Return key itself would have.
  function answered(ticket) {
    if (ticket !== awaited) {
      return;
    }
    awaited = 0;
    while (heldKeys.length > 0 && awaited === 0) {
      var key = heldKeys.shift();
      if (key === "Enter") {
        var target = field;
        heldKeys = [];
        listKey("Enter");
        submitFrom(target);
        return;
      }
      listKey(key); // a Down with the list closed asks again, and waits
    }
    tellOpen(isOpen() || awaited !== 0);
  }

  // What Return in a text field does: the form's default button, if it has
  // one and it is enabled, or the form itself.
  function submitFrom(target) {
    var form = target && target.form;
    if (!form || !target.isConnected) {
      return;
    }
    var inputs = form.elements;
    for (var i = 0; i < inputs.length; i++) {
      var el = inputs[i];
      if ((el instanceof HTMLButtonElement || el instanceof HTMLInputElement) &&
          (el.type === "submit" || el.type === "image")) {
        if (!el.disabled) {
          form.requestSubmit(el);
        }
        return;
      }
    }
    form.requestSubmit();
  }

  function take(index) {
    var text = shown[index];
    var target = field;
    hide();
    if (typeof text !== "string" || !target) {
      return;
    }
    target.value = text;
    target.setSelectionRange(text.length, text.length);
    target.dispatchEvent(new Event("input", { bubbles: true }));
    target.dispatchEvent(new Event("change", { bubbles: true }));
  }

  function forget(index) {
    var text = shown[index];
    channel.postMessage({ op: "forget", name: field.name, value: text }).catch(function () {});
    var rest = shown.slice(0, index).concat(shown.slice(index + 1));
    if (earlier.field === field) {
      earlier.entries = earlier.entries.filter(function (entry) {
        return entry !== text;
      });
    }
    if (rest.length === 0) {
      hide();
      return;
    }
    show(rest, fromHistory - 1);
    highlight(Math.min(index, rest.length - 1));
  }

  // The list's own keys. True when the key was the list's (and goes no
  // further); Return always goes on, so that the form is sent with what the
  // field then holds.
  function listKey(key) {
    var open = isOpen();
    switch (key) {
    case "ArrowDown":
      if (open) {
        highlight(Math.min(active + 1, shown.length - 1));
      } else {
        update(true, true);
      }
      return true;
    case "ArrowUp":
      if (!open) {
        return false;
      }
      highlight(active - 1);
      return true;
    case "Enter":
      if (open && active >= 0) {
        take(active);
      } else if (open) {
        hide();
      }
      return false;
    case "Escape":
      if (!open) {
        return false;
      }
      ++asked;
      hide();
      return true;
    case "Delete":
      if (!open || active < 0 || active >= fromHistory) {
        return false;
      }
      forget(active);
      return true;
    case "Tab":
      if (open) {
        ++asked;
        hide();
      }
      return false;
    }
    return false;
  }

  window.addEventListener("keydown", function (event) {
    var target = event.target;
    if (!event.isTrusted || event.isComposing || !completes(target)) {
      return;
    }
    field = target;
    if (event.key === "Enter" || event.key === "Escape" || event.key === "Tab") {
      quiet();
    }
    if (holdKey(event)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    var plain = !event.altKey && !event.ctrlKey && !event.metaKey;
    if (!plain && event.key !== "Enter" && event.key !== "Escape" && event.key !== "Tab") {
      return;
    }
    if (listKey(event.key)) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);

  // Typing (not a script's change of the value) asks again.
  window.addEventListener("input", function (event) {
    var target = event.target;
    if (!event.isTrusted || !completes(target)) {
      return;
    }
    field = target;
    if (target.value === "") {
      quiet();
      suggested = null;
      ++asked;
      hide();
      return;
    }
    suggestLater(target);
    update(false, false);
  }, true);

  window.addEventListener("focusin", function (event) {
    if (event.isTrusted && completes(event.target)) {
      if (!host) {
        build();
      }
      expose(event.target, false, -1);
    }
  }, true);
  // A screen reader may keep the field it last saw the caret in as where it
  // is, and then stay silent when the focus comes back to that field (Orca
  // with WebKitGTK does, after a round of Tab). Laid out anew, the field is
  // a new object to assistive technology, whose focus is read as any other
  // stop's. That is done at the next move of the focus after the field lost
  // it (or as the window loses it), once the reader has taken the stop after
  // the field for where it is: it reads that stop's group from the field's.
  // Nothing changes for the page: the style is put back within the task.
  var stale = null;

  function renew() {
    var el = stale;
    stale = null;
    if (!el || !el.isConnected || el === document.activeElement && document.hasFocus()) {
      return;
    }
    layOutAnew(el);
  }

  window.addEventListener("focusout", function (event) {
    if (!event.isTrusted) {
      return;
    }
    quiet();
    ++asked;
    hide();
    renew();
    if (completes(event.target)) {
      stale = event.target;
    }
  }, true);
  window.addEventListener("blur", function (event) {
    if (!event.isTrusted) {
      return;
    }
    quiet();
    ++asked;
    hide();
    if (event.target === window) {
      renew();
    }
  });
  window.addEventListener("resize", function (event) {
    if (event.isTrusted && isOpen()) {
      place();
    }
  });
  window.addEventListener("scroll", function (event) {
    if (event.isTrusted && isOpen()) {
      place();
    }
  }, true);
})();
