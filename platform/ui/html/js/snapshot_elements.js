// One moment of the page for the reads of a data exchange: every element
// that an identifier can name (one with an id or a name attribute), in
// document order, each given out as a token and described with its id and
// name, so that every lookup and read of the exchange is answered from the
// same moment. Answers "<document id>|<element>,<element>,...", an element
// as "<id>.<name>.<state>": the id as hexUtf16 writes it, the name as "-"
// (none) or "n" and hexUtf16 of it, the state as describeElement writes it.
// Runs as a body after script_helpers.js.
/* global hexUtf16, describeElement, elementTokens */
var all = document.getElementsByTagName("*"), described = [];
for (var i = 0; i < all.length; i++) {
  // A form's id may be one of its controls (one named "id"): no id, as
  // elementsNamed finds it.
  var e = all[i], id = typeof e.id === "string" ? e.id : "", name = e.getAttribute("name");
  if (id === "" && name === null) continue;
  elementTokens.elements.push(e);
  described.push(hexUtf16(id) + "." + (name === null ? "-" : "n" + hexUtf16(name)) + "." +
    describeElement(e, elementTokens.elements.length - 1));
}
return elementTokens.documentId + "|" + described.join(",");
