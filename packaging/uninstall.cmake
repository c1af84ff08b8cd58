# Removes every file of the last install, as its manifest lists them (DESTDIR
# honoured), then the program's own folders when they are left empty.
# usage: cmake -DMANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no ${MANIFEST}: nothing was installed from this tree")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders "")
foreach(file ${files})
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# Folders the install made for vex alone (share/vex, share/doc/vex and those below),
# deepest first; shared ones such as bin/ or share/man/man1 stay.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
# Only share/vex and share/doc/vex are matched, not any folder of a prefix that has
# "vex" in its path (/home/vex/.local/bin); rmdir leaves a folder that is not empty.
foreach(folder ${folders})
  if(folder MATCHES "/share/(doc/)?vex(/|$)")
    execute_process(COMMAND rmdir "${folder}" OUTPUT_QUIET ERROR_QUIET)
  endif()
endforeach()
