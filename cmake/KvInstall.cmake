# Installation layout. The programs find their camera modules, plug-ins, GenICam
# library and data files in their own folder (the same rule as bin/ of the build
# tree), so an installation keeps that folder whole under lib/kovra and puts a
# link to each program in bin/, where a shell and the desktop files find it.
# /proc/self/exe names the real file behind the link, so a program started
# through bin/ still sees lib/kovra as its own folder.

include(GNUInstallDirs)
set(KV_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/kovra)
# Libraries and programs beside each other, camera modules one folder down
# (kvtool links the Kovra camera module itself).
set(CMAKE_INSTALL_RPATH "$ORIGIN;$ORIGIN/..;$ORIGIN/cameras")

# kv_install(TARGET...): installed into the program folder, in the sub-folder
# its build output has under bin/ (camera modules land in cameras/).
function(kv_install)
  set_property(GLOBAL APPEND PROPERTY KV_INSTALLED_TARGETS ${ARGN})
endfunction()

# kv_install_program(TARGET...): as kv_install, with a link in bin/.
function(kv_install_program)
  kv_install(${ARGN})
  set_property(GLOBAL APPEND PROPERTY KV_INSTALLED_PROGRAMS ${ARGN})
endfunction()

# kv_install_data(FILE...): data files a program reads from its own folder.
function(kv_install_data)
  install(FILES ${ARGN} DESTINATION ${KV_INSTALL_DIR})
endfunction()

# kv_install_desktop(DESKTOP_FILE ICON_PNG SIZE): the launcher entry and its icon,
# the icon named as the entry's Icon= line names it.
function(kv_install_desktop desktop icon size)
  install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  file(STRINGS ${desktop} icon_line REGEX "^Icon=")
  string(REPLACE "Icon=" "" icon_name "${icon_line}")
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${icon_name}.png)
endfunction()

# Called once at the end of the top-level list, when every target's output
# folder is known.
function(kv_install_finish)
  get_property(targets GLOBAL PROPERTY KV_INSTALLED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
    else()
      get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    if(NOT output)
      set(output ${CMAKE_BINARY_DIR}/bin)
    endif()
    file(RELATIVE_PATH sub ${CMAKE_BINARY_DIR}/bin ${output})
    set(destination ${KV_INSTALL_DIR})
    if(sub)
      set(destination ${KV_INSTALL_DIR}/${sub})
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  endforeach()

  get_property(programs GLOBAL PROPERTY KV_INSTALLED_PROGRAMS)
  foreach(program IN LISTS programs)
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK \"../${KV_INSTALL_DIR}/$<TARGET_FILE_NAME:${program}>\"
           \"\${bin}/$<TARGET_FILE_NAME:${program}>\" SYMBOLIC)
      message(STATUS \"Installing: \${bin}/$<TARGET_FILE_NAME:${program}> -> ../${KV_INSTALL_DIR}\")")
  endforeach()
endfunction()
