// The writes of one data exchange into the page, made in the order the
// exchange asked for them, each as the same write through the element
// objects would make it. writes lists them as [kind, identifier, values...]:
//   ["r", n, i]     checks the radio button at position i of those n names,
//                   when n names several
//   ["c", n, c, d]  sets checked to c and indeterminate to d of the one
//                   check box (or radio button) n names
//   ["v", n, t]     sets the value to t of the one element n names, when it
//                   has a value
// Answers a letter a write: "k" made, "-" nothing named takes it, "e" it
// failed in the page (html_objects.cpp looks for that one). Runs as a body
// after script_helpers.js.
/* global ELEMENT_KIND, elementsNamed, kindOf */
var WRITE = { radio: "r", checkBox: "c", value: "v" };
var WRITE_ANSWER = { made: "k", nothingTakesIt: "-", failed: "e" };
var writes = "@WRITES@", answers = "";
for (var i = 0; i < writes.length; i++) {
  var write = writes[i], found = elementsNamed(write[1]), e = found.length === 1 ? found[0] : null;
  try {
    if (write[0] === WRITE.radio) {
      e = found.length > 1 && write[2] >= 0 ? found[write[2]] : null;
      if (!e || kindOf(e) !== ELEMENT_KIND.checkBoxOrRadio) e = null;
      else e.checked = true;
    } else if (write[0] === WRITE.checkBox) {
      if (!e || kindOf(e) !== ELEMENT_KIND.checkBoxOrRadio) e = null;
      else {
        e.checked = write[2];
        e.indeterminate = write[3];
      }
    } else if (!e || !("value" in e)) {
      e = null;
    } else {
      e.value = write[2];
    }
    answers += e ? WRITE_ANSWER.made : WRITE_ANSWER.nothingTakesIt;
  } catch {
    answers += WRITE_ANSWER.failed;
  }
}
return answers;
