# The lint.js test: eslint over the page scripts, as package-lock.json pins
# it. Without it installed there, the test says how to install it instead of
# failing inside Node.
#   cmake -DNODE=<node or empty> -DSCRIPTS=<platform/ui/html/js> -P lint_js.cmake
set(eslint ${SCRIPTS}/node_modules/eslint/bin/eslint.js)
if(NOT NODE OR NOT EXISTS ${NODE})
  message(FATAL_ERROR "lint.js: Node.js is not installed. Run tools/deps.sh test, which installs it and "
                      "eslint (npm ci in platform/ui/html/js), then configure again.")
endif()
if(NOT EXISTS ${eslint})
  message(FATAL_ERROR "lint.js: eslint is not installed in ${SCRIPTS}/node_modules. "
                      "Run tools/deps.sh test (or npm ci in that folder).")
endif()
execute_process(COMMAND ${NODE} ${eslint} --max-warnings 0 . WORKING_DIRECTORY ${SCRIPTS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lint.js: eslint found problems (exit ${result}); `npx eslint .` in ${SCRIPTS} shows them too.")
endif()
