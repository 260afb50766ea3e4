// Replaces the document with a plain account of what is wrong with it (the
// layer fills in the text). Runs as a body after script_helpers.js.
var d = document, ns = "http://www.w3.org/1999/xhtml", h = d.createElementNS(ns, "html"),
  b = d.createElementNS(ns, "body");
b.setAttribute("style", "margin:12px;font:13px sans-serif;white-space:pre-wrap;" +
  "overflow-wrap:anywhere;color:#000;background:#fff");
b.textContent = "@TEXT@";
h.appendChild(b);
if (d.documentElement) d.replaceChild(h, d.documentElement); else d.appendChild(h);
return "";
