# The Debian package of an installed tree: `cpack -G DEB` in a build tree, as
# scripts/package.sh does. Depends comes from dpkg-shlibdeps, from the libraries the
# programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velt)
set(CPACK_PACKAGE_CONTACT "VELT toolchain maintainers <maintainers@velt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler, linker and menu front end of the VELT automation language")
set(CPACK_PACKAGE_DESCRIPTION
    "vant compiles VELT sources into modules and links them into executable link files,
writing a listing to the console, a printer or a file; tolma is its interactive text-menu
front end. The package holds both programs, the language definitions file with its source
and velt_definitions, which builds and lists it, the manual pages and the user's guide.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The printer device hands its listing to lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
