# Run by cpack before it builds the package: a Debian package's files belong under
# /usr, and the manual pages name the folders the tree was configured for.
if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR
    "the tree is configured for ${CPACK_PACKAGING_INSTALL_PREFIX}; a Debian package installs "
    "under /usr: configure it with -DCMAKE_INSTALL_PREFIX=/usr, build, and run cpack again")
endif()
