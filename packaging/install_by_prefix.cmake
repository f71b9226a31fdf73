# Part of "cmake --install": what depends on the prefix chosen then. With
# the prefix /usr (the package's) the settings go to /etc and the zsh
# completions where Debian's zsh looks for those of packages; with any other
# prefix both stay under it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_sysconfdir /etc)
  set(_zshdir /usr/share/zsh/vendor-completions)
else()
  set(_sysconfdir ${CMAKE_INSTALL_PREFIX}/etc)
  set(_zshdir ${CMAKE_INSTALL_PREFIX}/share/zsh/site-functions)
endif()

file(INSTALL DESTINATION ${_zshdir} TYPE FILE FILES ${QZ_ZSH_COMPLETIONS})

# The unit names the installed program and settings. It is written straight
# to its place: nothing is written into the build folder, which a
# "sudo make install" would leave partly owned by root.
set(QZ_BINDIR ${CMAKE_INSTALL_PREFIX}/bin)
set(QZ_SYSCONFDIR ${_sysconfdir})
file(READ ${QZ_PACKAGING_DIR}/qzd.service.in _unit)
string(CONFIGURE "${_unit}" _unit @ONLY)
set(_unitfile ${CMAKE_INSTALL_PREFIX}/lib/systemd/system/qzd.service)
message(STATUS "Installing: $ENV{DESTDIR}${_unitfile}")
file(WRITE "$ENV{DESTDIR}${_unitfile}" "${_unit}")
file(CHMOD "$ENV{DESTDIR}${_unitfile}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${_unitfile})

# The settings are the administrator's once installed: a new install does not
# overwrite them (the package's are a conffile, which dpkg keeps).
if(EXISTS "$ENV{DESTDIR}${_sysconfdir}/qzd/qzd.conf")
  message(STATUS "Keeping: $ENV{DESTDIR}${_sysconfdir}/qzd/qzd.conf")
else()
  file(INSTALL DESTINATION ${_sysconfdir}/qzd TYPE FILE FILES ${QZ_PACKAGING_DIR}/qzd.conf)
endif()
