// The linter's rules for the page scripts: classic scripts (no modules) run
// by WebKitGTK in the dialog's page, with the browser's globals and
// `webkit` (the message handlers the layer registers).
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
  js.configs.recommended,
  {
    files: ["*.js"],
    ignores: ["eslint.config.js"],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: "script",
      globals: { ...globals.browser, webkit: "readonly" },
    },
    rules: {
      "no-var": "off",
      eqeqeq: ["error", "smart"],
      "no-implicit-globals": "error",
    },
  },
  {
    // Bodies the layer runs inside one function after script_helpers.js,
    // whose answer is what they return.
    files: ["find_page_problem.js", "show_page_problem.js", "snapshot_elements.js", "write_members.js"],
    languageOptions: { parserOptions: { ecmaFeatures: { globalReturn: true } } },
  },
  {
    // script_helpers.js declares the layer's helpers for those bodies, and
    // lay_out_anew.js its one function for the scripts it is put before.
    files: ["script_helpers.js", "lay_out_anew.js"],
    rules: { "no-implicit-globals": "off" },
  },
  {
    files: ["eslint.config.js"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
];
