// The writes of one data exchange into the page, made in the order the
// exchange asked for them, each as the same write through the element
// objects would make it. W lists them as [kind, identifier, values...]:
//   ["r", n, i]     checks the radio button at position i of those n names,
//                   when n names several
//   ["c", n, c, d]  sets checked to c and indeterminate to d of the one
//                   check box (or radio button) n names
//   ["v", n, t]     sets the value to t of the one element n names, when it
//                   has a value
// Answers a letter a write: "k" made, "-" nothing named takes it, "e" it
// failed in the page. Runs as a body after script_helpers.js.
/* global A, K */
var W = "@WRITES@", o = "";
for (var i = 0; i < W.length; i++) {
  var w = W[i], r = A(w[1]), e = r.length === 1 ? r[0] : null;
  try {
    if (w[0] === "r") {
      e = r.length > 1 && w[2] >= 0 ? r[w[2]] : null;
      if (!e || K(e) !== "c") e = null;
      else e.checked = true;
    } else if (w[0] === "c") {
      if (!e || K(e) !== "c") e = null;
      else {
        e.checked = w[2];
        e.indeterminate = w[3];
      }
    } else if (!e || !("value" in e)) {
      e = null;
    } else {
      e.value = w[2];
    }
    o += e ? "k" : "-";
  } catch {
    o += "e";
  }
}
return o;
