// Focuses the page's first (or last) stop of the Tab order, as a Tab from
// before its start (or a Shift+Tab from after its end) would: positive
// tabindex first, radio groups by their checked button. The layer fills in
// whether it goes backwards.
(function (back) {
  var all = document.querySelectorAll(
    "a[href], area[href], button, input, select, textarea, iframe, [tabindex], [contenteditable]");
  var stops = Array.prototype.filter.call(all, function (e) {
    if (e.tabIndex < 0 || e.disabled || e.type === "hidden" || !e.getClientRects().length) return false;
    if (e.type !== "radio" || !e.name) return true;
    var group = Array.prototype.filter.call(document.getElementsByName(e.name), function (g) {
      return g.type === "radio" && g.form === e.form;
    });
    var checked = group.filter(function (g) { return g.checked; })[0];
    return e === (checked || (back ? group[group.length - 1] : group[0]));
  });
  var ordered = stops.filter(function (e) { return e.tabIndex > 0; })
    .sort(function (a, b) { return a.tabIndex - b.tabIndex; })
    .concat(stops.filter(function (e) { return e.tabIndex === 0; }));
  var target = ordered[back ? ordered.length - 1 : 0];
  if (target) target.focus({focusVisible: true});
})("@BACKWARD@");
