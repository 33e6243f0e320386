# The Debian package, made by CPack from the install step:
#   cmake --build BUILD --target package   (or cpack in BUILD)
# Its dependencies are read off the program's libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum-ovalon)
set(CPACK_PACKAGE_VENDOR "The Kestrum Ovalon team")
set(CPACK_PACKAGE_CONTACT "The Kestrum Ovalon team <games@kestrum-ovalon.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "egg-catching arcade game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Hens along the top of the farmyard drop their eggs one at a time; move the
basket along the ground with the arrow keys and catch them. Thirty caught
eggs complete a level, ten broken ones fail it. Three levels, a golden life
egg, a bird that spoils eggs, and a table of the 20 best times per level.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OVALON_GAMES_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web links open through xdg-open; the game runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
