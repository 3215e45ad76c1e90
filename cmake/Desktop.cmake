# What a desktop and the shells need: the menu entry and its icon, and
# completion for bash, zsh and fish, each where it looks for it under the
# prefix. (The AppStream metadata is made and installed by Packaging.cmake,
# from CHANGELOG.md.)
set(data ${CMAKE_CURRENT_SOURCE_DIR}/data)
install(FILES ${data}/korvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES ${data}/icons/korvalen.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# One PNG for each size data/icons/make_png.sh makes.
file(GLOB icons CONFIGURE_DEPENDS ${data}/icons/korvalen-*.png)
foreach(icon IN LISTS icons)
  string(REGEX MATCH "korvalen-([0-9]+)\\.png$" _ "${icon}")
  set(size ${CMAKE_MATCH_1})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME korvalen.png)
endforeach()

# bash-completion says where it loads completions from; that folder, taken
# relative to its prefix, goes under ours.
set(KORVALEN_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(completions bash-completion completionsdir)
  pkg_get_variable(completions_prefix bash-completion prefix)
  if(completions AND completions_prefix)
    cmake_path(IS_PREFIX completions_prefix "${completions}" NORMALIZE under_prefix)
    if(under_prefix)
      file(RELATIVE_PATH KORVALEN_BASH_COMPLETION_DIR ${completions_prefix} ${completions})
    endif()
  endif()
endif()
install(FILES ${data}/completion/korvalen.bash DESTINATION ${KORVALEN_BASH_COMPLETION_DIR}
        RENAME korvalen)
# zsh searches share/zsh/site-functions under the prefix it was built for,
# which for Debian's zsh is /usr/local. The Debian package moves the file to
# the place Debian's zsh keeps for packages, /usr/share/zsh/vendor-completions
# (Packaging.cmake).
install(FILES ${data}/completion/_korvalen DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${data}/completion/korvalen.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
