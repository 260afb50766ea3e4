// Whether the page can serve as the dialog: "E" and the parser's message
// (as hexUtf16 writes it) when its markup did not parse, "V" when it is
// empty, nothing when it is fine. The engine reports a markup error as a
// "parsererror" element in the document, with the parser's messages in its
// first block. Runs as a body after script_helpers.js.
/* global hexUtf16 */
var d = document, e = d.getElementsByTagName("parsererror")[0];
if (e) {
  var m = e.getElementsByTagName("div")[0];
  return "E" + hexUtf16((m || e).textContent);
}
var b = d.body;
if (!d.documentElement || !b || (!b.firstElementChild && !/\S/.test(b.textContent))) return "V";
return "";
