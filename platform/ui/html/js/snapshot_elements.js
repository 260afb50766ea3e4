// One moment of the page for the reads of a data exchange: every element
// that an identifier can name (one with an id or a name attribute), in
// document order, each handed out as a token and described with its id and
// name, so that every lookup and read of the exchange is answered from the
// same moment. Answers "<document id>|<element>,<element>,...", an element
// as "<id>.<name>.<state>": the id as H writes it, the name as "-" (none) or
// "n" and H of it, the state as S writes it. Runs as a body after
// script_helpers.js.
/* global H, S, Z */
var all = document.getElementsByTagName("*"), described = [];
for (var i = 0; i < all.length; i++) {
  // A form's id may be one of its controls (one named "id"): no id, as A
  // finds it.
  var e = all[i], id = typeof e.id === "string" ? e.id : "", name = e.getAttribute("name");
  if (id === "" && name === null) continue;
  Z.els.push(e);
  described.push(H(id) + "." + (name === null ? "-" : "n" + H(name)) + "." + S(e, Z.els.length - 1));
}
return Z.id + "|" + described.join(",");
