// What each of the layer's page scripts runs with: the layer puts a
// script's body after these, in one function, in its own script world.
// H writes a string as hex-encoded UTF-16 code units (decode_utf16_hex
// reads them); S writes element e, handed out as token t, as
// parse_element_state reads it; Z is the layer's list of the elements it
// handed out, with the id of the document they came from. A gives what an
// identifier names (every element whose id or name equals it, in document
// order); K the kind the layer sees in an element: "c" a check box or radio
// button, "i" another input, "o" anything else.
/* exported A, H, K, S, Z */
var A = function (n) {
  var r = [], a = document.getElementsByTagName("*");
  for (var i = 0; i < a.length; i++) {
    if (a[i].id === n || a[i].getAttribute("name") === n) r.push(a[i]);
  }
  return r;
};
var K = function (e) {
  if (!(e instanceof HTMLInputElement)) return "o";
  return (e.type === "checkbox" || e.type === "radio") ? "c" : "i";
};
var H = function (s) {
  var o = "";
  for (var i = 0; i < s.length; i++) {
    o += ("000" + s.charCodeAt(i).toString(16)).slice(-4);
  }
  return o;
};
var S = function (e, t) {
  var s = t + K(e) + (e.checked ? 1 : 0) + (e.indeterminate ? 1 : 0);
  if (!("value" in e)) return s + "n";
  var v = e.value;
  return s + "s" + H(v == null ? "" : String(v));
};
var Z = globalThis.__zembra;
if (!Z) {
  Z = globalThis.__zembra = { id: String(Math.random()).slice(2) + "." + Date.now(), els: [] };
}
