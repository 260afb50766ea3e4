# Install-time rules for the two installed files that are not plain copies.
# Included by the install script, so CMAKE_INSTALL_PREFIX and DESTDIR are the
# ones of this install. Folders are given without DESTDIR, as file(INSTALL)
# takes them; what is read or written here directly gets DESTDIR first.

# The page is the user's configuration. It is treated as packaged
# configuration files are: an untouched page (the one the last install put
# there, whose checksum that install recorded beside it) is replaced by the
# new default; an edited page is kept, and the new default goes beside it as
# Zembra.xml.new.
function(zembra_install_page source dir)
  set(page "$ENV{DESTDIR}${dir}/Zembra.xml")
  set(record "$ENV{DESTDIR}${dir}/Zembra.xml.installed")
  file(SHA256 "${source}" new_sum)
  set(replace TRUE)
  if(EXISTS "${page}")
    file(SHA256 "${page}" have_sum)
    set(installed_sum "")
    if(EXISTS "${record}")
      file(STRINGS "${record}" installed_sum LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
    endif()
    if(NOT have_sum STREQUAL new_sum AND NOT have_sum STREQUAL installed_sum)
      set(replace FALSE)
    endif()
  endif()
  if(replace)
    file(INSTALL DESTINATION "${dir}" TYPE FILE FILES "${source}")
    file(REMOVE "${page}.new")
  else()
    file(INSTALL DESTINATION "${dir}" TYPE FILE RENAME Zembra.xml.new FILES "${source}")
    message(NOTICE "Kept your edited ${page}; the new default page is ${page}.new "
                   "(compare the two and take over what you want).")
  endif()
  # What the page would be had nobody edited it: the default installed now.
  message(STATUS "Installing: ${record}")
  file(WRITE "${record}" "${new_sum}\n")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${record}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The desktop entry starts the program by its full installed path, so that it
# works whether or not <prefix>/bin is on the PATH of whoever reads it, and
# names the icon installed under the application id.
function(zembra_install_desktop_entry source dir name program icon)
  # Exec quoting: a path with reserved characters goes in double quotes with
  # ", `, $ and \ escaped; % is doubled in any case. Then the key file's
  # own escaping doubles every backslash.
  string(REPLACE "%" "%%" arg "${program}")
  if(arg MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  string(REPLACE "\\" "\\\\" arg "${arg}")
  file(READ "${source}" text)
  # Only the program is replaced; the entry's own arguments stay.
  string(REGEX MATCH "\nExec=[^ \n]*" line "${text}")
  string(REPLACE "${line}" "\nExec=${arg}" text "${text}")
  string(REGEX REPLACE "\nIcon=[^\n]*" "\nIcon=${icon}" text "${text}")
  # An entry that asks for its program to be there is given the same one,
  # with the key file's escaping only.
  string(REPLACE "\\" "\\\\" try "${program}")
  string(REGEX REPLACE "\nTryExec=[^\n]*" "\nTryExec=${try}" text "${text}")
  set(entry "$ENV{DESTDIR}${dir}/${name}")
  message(STATUS "Installing: ${entry}")
  file(WRITE "${entry}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
