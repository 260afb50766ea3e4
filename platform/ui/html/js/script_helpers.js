// What each of the layer's page scripts runs with: the layer puts a
// script's body after these, in one function, in its own script world
// ("zembra"), which the page's scripts cannot see.
//
// hexUtf16 writes a string as hex-encoded UTF-16 code units
// (decode_utf16_hex reads them); describeElement writes element e, given
// out as token t, as parse_element_state reads it; elementTokens is the
// layer's list of the elements it gave out (an element's token is its place
// in the list), with the id of the document they came from. elementsNamed
// gives what an identifier names (every element whose id or name equals
// it, in document order); kindOf the kind the layer sees in an element.
//
// The letters below are what text/lookup_text.h reads (element_kind,
// element_answer): change them together.
/* exported ELEMENT_KIND, ELEMENT_ANSWER, elementsNamed, kindOf, hexUtf16, describeElement, elementTokens */
var ELEMENT_KIND = { input: "i", checkBoxOrRadio: "c", other: "o" };
// The first letter of an element script's answer.
var ELEMENT_ANSWER = {
  done: "k",
  noSuchProperty: "n", // the element has no such property; nothing was written
  documentGone: "x", // the element's document is no longer shown
};
var elementsNamed = function (identifier) {
  var found = [], all = document.getElementsByTagName("*");
  for (var i = 0; i < all.length; i++) {
    if (all[i].id === identifier || all[i].getAttribute("name") === identifier) found.push(all[i]);
  }
  return found;
};
var kindOf = function (e) {
  if (!(e instanceof HTMLInputElement)) return ELEMENT_KIND.other;
  return (e.type === "checkbox" || e.type === "radio") ? ELEMENT_KIND.checkBoxOrRadio : ELEMENT_KIND.input;
};
var hexUtf16 = function (text) {
  var hex = "";
  for (var i = 0; i < text.length; i++) {
    hex += ("000" + text.charCodeAt(i).toString(16)).slice(-4);
  }
  return hex;
};
var describeElement = function (e, t) {
  var described = t + kindOf(e) + (e.checked ? 1 : 0) + (e.indeterminate ? 1 : 0);
  if (!("value" in e)) return described + "n";
  var v = e.value;
  return described + "s" + hexUtf16(v == null ? "" : String(v));
};
// On the world's global object, one a document: the tokens one script gives
// out stay good for the next while the document is shown.
var elementTokens = globalThis.__zembra;
if (!elementTokens) {
  elementTokens = globalThis.__zembra = {
    documentId: String(Math.random()).slice(2) + "." + Date.now(),
    elements: [],
  };
}
