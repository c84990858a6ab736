# The Debian package: cpack -G DEB in a build configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package does that).
set(CPACK_PACKAGE_NAME lovremina)
set(CPACK_PACKAGE_VENDOR "The Lovremina developers")
set(CPACK_PACKAGE_CONTACT "The Lovremina developers <lovremina@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "training simulator for hydrographic survey work")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the platform plugins that open a window, the SVG image format and icon
# engine that draw the scalable icon, and Liberation Sans, the face every caption is sized for (without
# it fontconfig hands Qt DejaVu Sans, which is wider and cuts "Конец галса" on its button). Wayland
# desktops get a native window with qt6-wayland. Qt's own dialogs speak Russian from qt6-translations-l10n.
# PROJ is loaded when a georeferenced plan is first checked, GDAL on the first export or import of
# lines and libmosquitto when a class is first joined, so the linker sees none of them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-liberation2, qt6-translations-l10n, libproj25, libgdal32, libmosquitto1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# lovremina-class-broker starts the class's broker, on the one machine of a class that runs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
# The synopsis is the summary above; CPack indents these lines and turns the empty one into " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Lovremina trains the routine of a hydrographic survey. The trainee steers a
survey vessel across a plotting sheet with a switch, a speed box and a course
dial, takes position fixes along numbered survey lines and watches the chart
plot the fixes, their numbers and the track. Depth soundings go on a second
tab, the depth tracing, laid exactly over the sheet.

The interface is in Russian. Every control can be operated from the keyboard
and is named for screen readers.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
