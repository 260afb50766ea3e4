"""A small page made to measure: some engines, their prefixes, the new-window
box and the form's action, any of them left out. What the other pages' and
the robustness tests share."""

ONE = "https://one.example/?q="
TWO = "https://two.example/find?text="
THREE = "https://three.example/?s="


def page(engines=3, urls=(ONE, TWO, THREE), newwin=True, action=None):
    """A small page; leaving a part out makes the page lack that element."""
    radios = "".join(
        '<label><input type="radio" name="engine" value="%d"/>E%d</label>\n' % (i, i)
        for i in range(engines))
    hidden = "".join('<input type="hidden" name="url" value="%s"/>\n' % u for u in urls)
    check = '<label><input type="checkbox" name="newwin"/>New</label>\n' if newwin else ""
    act = ' action="%s"' % action if action else ""
    return """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head>
<body style="margin:0;padding:12px 24px;font:13px sans-serif">
<form method="get"%s>
<input type="text" name="p" id="p" autofocus="autofocus"/>
%s%s%s<input type="submit" value="Go"/>
</form>
<script>document.getElementById("p").focus();</script>
</body></html>
""" % (act, radios, hidden, check)
