// The layer's page scripts, kept as .js files in js/ beside this file (where
// the linter checks them) and built into the program as a GResource.
#pragma once

#include "text/script_template.h"

// Named only: the text helpers' tests build this header without WebKit.
typedef struct _WebKitUserContentManager WebKitUserContentManager;

#include <string>

namespace ui {

// The text of js/<name>. A script that is not there, or whose placeholders
// do not match the values given, is a defect of the build: it stops the
// program with a message naming the script rather than run half of it.
std::string page_script(const char* name);
std::string page_script(const char* name, const script_values& values);

// Runs text at the start of every top-level document of the view, in the
// script world named (the layer's own, which the page cannot reach), so
// that its handlers come before the page's own.
void add_script_at_document_start(WebKitUserContentManager* content, const std::string& text, const char* world);

} // namespace ui
