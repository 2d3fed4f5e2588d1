# The browser edition's libraries: the static archives tools/web.sh built with
# emcc from Debian's sources into ORDWELL_WEB_PREFIX, as imported targets of
# the names the native build finds, so the layers link them unchanged.
# fontconfig has no part here: the fonts are at fixed paths in the page's
# preloaded file system.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "ORDWELL_WEB needs emscripten's toolchain: configure with emcmake (bash tools/web.sh)")
endif()
set(ORDWELL_WEB_PREFIX "" CACHE PATH "Where tools/web.sh installed the libraries built with emcc")
set(ORDWELL_WEB_OUTPUT "${CMAKE_BINARY_DIR}" CACHE PATH "Where the page goes")
if(NOT EXISTS "${ORDWELL_WEB_PREFIX}/lib/libimagequant.a")
  message(FATAL_ERROR "ORDWELL_WEB_PREFIX (${ORDWELL_WEB_PREFIX}) holds no libraries: bash tools/web.sh builds them")
endif()

# ordwell_web_library(TARGET ARCHIVE [LINKS targets...])
function(ordwell_web_library target archive)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ORDWELL_WEB_PREFIX}/include;${ORDWELL_WEB_PREFIX}/include/freetype2"
    INTERFACE_LINK_LIBRARIES "${ORDWELL_WEB_PREFIX}/lib/${archive};${ARGN}")
endfunction()

ordwell_web_library(ZLIB::ZLIB libz.a)
ordwell_web_library(PNG::PNG libpng16.a ZLIB::ZLIB)
ordwell_web_library(Freetype::Freetype libfreetype.a PNG::PNG ZLIB::ZLIB)
ordwell_web_library(TIFF::TIFF libtiff.a ZLIB::ZLIB)
ordwell_web_library(PkgConfig::CFITSIO libcfitsio.a ZLIB::ZLIB)
ordwell_web_library(PkgConfig::IMAGEQUANT libimagequant.a)
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED GLOBAL)
