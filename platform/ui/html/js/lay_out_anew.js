// Lays element el out anew within the task, its style as it was after:
// to assistive technology it is then a new object, whose focus is read as
// any other stop's (a screen reader that kept it as the place of the caret
// would take its focus for no news). Put before the scripts that use it.
/* exported layOutAnew */
function layOutAnew(el) {
  "use strict";
  var had = el.hasAttribute("style");
  var value = el.style.getPropertyValue("display");
  var priority = el.style.getPropertyPriority("display");
  el.style.setProperty("display", "none", "important");
  void el.offsetWidth;
  if (value !== "") {
    el.style.setProperty("display", value, priority);
  } else {
    el.style.removeProperty("display");
  }
  if (!had && el.getAttribute("style") === "") {
    el.removeAttribute("style");
  }
  void el.offsetWidth;
}
