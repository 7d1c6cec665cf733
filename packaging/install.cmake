# Installing like any desktop program: the programs, a desktop entry that starts the explorer
# in its per-user folders, icons the batch renderer draws from icon.fra (so no picture is kept
# in the sources), AppStream metainfo and manual pages. `cpack -G DEB` in the build folder
# makes the Debian package from the same rules.
include(GNUInstallDirs)

set(CARDIOLUX_APP_ID org.cardiolux.Cardiolux)
set(CARDIOLUX_MAINTAINER "Cardiolux maintainers <maintainers@cardiolux.invalid>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(packaging_src ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# The movie tool only when it is built (CARDIOLUX_MOVIE).
set(cardiolux_programs cardiolux cardiolux-render cardiolux-replay cardiolux-bench cardiolux-find)
if(CARDIOLUX_MOVIE)
  list(APPEND cardiolux_programs cardiolux-movie)
endif()
install(TARGETS ${cardiolux_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's version notes, which strip keeps.
foreach(program ${cardiolux_programs})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
  endif()")
endforeach()

# The cluster script, a program like the others.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/slurm/cardiolux-slurm.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME cardiolux-slurm)

# The pyramids' viewer, which cardiolux-render copies beside every pyramid it makes.
install(DIRECTORY ${CARDIOLUX_VIEWER_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cardiolux/viewer)

install(FILES ${packaging_src}/${CARDIOLUX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging_src}/${CARDIOLUX_APP_ID}.metainfo.xml.in
               ${packaging_out}/${CARDIOLUX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${CARDIOLUX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon at the sizes desktops look for; supersampled, so the small ones keep their shape.
set(icon_files)
foreach(size 16 32 48 64 128 256)
  set(icon ${packaging_out}/icons/${size}x${size}/${CARDIOLUX_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
                     COMMAND cardiolux-render ${packaging_src}/icon.fra --size ${size}x${size}
                             --supersample 4 -o ${icon}
                     DEPENDS cardiolux-render ${packaging_src}/icon.fra
                     COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(cardiolux_icons ALL DEPENDS ${icon_files})

# A manual page from packaging/man/NAME.1.in, compressed as Debian wants it (no name or time
# in the gzip header, so builds stay identical).
function(cardiolux_man_page name)
  set(page ${packaging_out}/man/${name}.1)
  configure_file(${packaging_src}/man/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nkf ${page}
                     DEPENDS ${page} ${packaging_src}/man/${name}.1.in VERBATIM)
  add_custom_target(cardiolux_man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
foreach(name ${cardiolux_programs} cardiolux-slurm)
  cardiolux_man_page(${name})
endforeach()

# Debian's changelog, which also names the version; the copyright file once the project has
# chosen its licence.
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog @ONLY)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz COMMAND gzip -9nkf ${packaging_out}/changelog
                   DEPENDS ${packaging_out}/changelog ${packaging_src}/changelog.in VERBATIM)
add_custom_target(cardiolux_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${packaging_src}/copyright)
  install(FILES ${packaging_src}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(CARDIOLUX_TESTS AND NOT CARDIOLUX_SANITIZE)
  set(install_test_options "")
  if(CARDIOLUX_MOVIE)
    set(install_test_options --with-movie)
  endif()
  add_test(NAME install COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh
           ${CMAKE_BINARY_DIR} ${install_test_options})
  set_tests_properties(install PROPERTIES LABELS install TIMEOUT 180)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cardiolux)
set(CPACK_PACKAGE_VENDOR "Cardiolux")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven explorer of the Mandelbrot set")
# Lines of under 80 characters, as Debian wants them; CPack does not wrap them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Cardiolux re-creates a DOS-era Mandelbrot explorer faithfully: a 640x480\n"
       "picture in 16 colours, a zoom grid to pick the next view, progressive and\n"
       "direct redraws, an iteration limit, fixed colour schemes and palettes\n"
       "generated from three colour waves, animated and edited live, views and\n"
       "palettes saved to numbered slot files, every text in Spanish, in a\n"
       "resizable window.\n"
       "\n"
       "It comes with programs for the command line: cardiolux-render prints any\n"
       "saved view at up to 1048576 pixels a side, as a PNG or as a zoomable Deep\n"
       "Zoom pyramid with a page that shows it from the disk, and draws views far\n"
       "deeper than doubles reach in high precision; cardiolux-movie makes a zoom\n"
       "movie from one saved view to another (MP4, Matroska, WebM, MPEG-TS or PNG\n"
       "frames); both split their work into pieces for many machines and join\n"
       "them, and cardiolux-slurm does so on a Slurm cluster. cardiolux-find\n"
       "finds minibrots and Misiurewicz points to any depth. cardiolux-replay\n"
       "runs the explorer from a key script without a window, and\n"
       "cardiolux-bench times the renderer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CARDIOLUX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The arm64 cross build's package is for arm64 (dpkg names the machine's own architecture).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# Without it captures go to ~/Pictures whatever the desktop's language calls that folder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-user-dirs)
include(CPack)
