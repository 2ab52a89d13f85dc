# The libraries of the web build: those tools/web-libs.sh built for the web into the user's cache
# folder (libs.cmake there names them), as the targets the native build finds on the host.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(cache_home "$ENV{HOME}/.cache")
endif()
set(SLING_WEB_LIBS "${cache_home}/sling/web-libs/emscripten-${EMSCRIPTEN_VERSION}" CACHE PATH
    "The web libraries that tools/web-libs.sh built")
if(NOT EXISTS "${SLING_WEB_LIBS}/libs.cmake")
  message(FATAL_ERROR "The web libraries are not built in ${SLING_WEB_LIBS}: `make web` builds them "
                      "(or tools/web-libs.sh)")
endif()
include("${SLING_WEB_LIBS}/libs.cmake")

# An imported target over headers in the folders given after INCLUDE and archives after LIBS.
function(web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE;LIBS;OPTIONS")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${arg_INCLUDE})
  target_link_libraries(${target} INTERFACE ${arg_LIBS})
  target_link_options(${target} INTERFACE ${arg_OPTIONS})
endfunction()

web_library(fmt::fmt INCLUDE "${SLING_WEB_FMT}/include" LIBS "${SLING_WEB_FMT}/lib/libfmt.a")
# The host's compiler finds these header-only libraries in its own folders, without a target.
include_directories(SYSTEM "${SLING_WEB_HEADERS}/include")
web_library(glm::glm INCLUDE "${SLING_WEB_HEADERS}/include")
web_library(nlohmann_json::nlohmann_json INCLUDE "${SLING_WEB_HEADERS}/include")
set(TINYGLTF_INCLUDE_DIR "${SLING_WEB_HEADERS}/include")
web_library(PkgConfig::STB INCLUDE "${SLING_WEB_HEADERS}/include/stb" LIBS "${SLING_WEB_HEADERS}/lib/libstb.a")
web_library(SDL2::SDL2 INCLUDE "${SLING_WEB_SDL2}/include/SDL2" "${SLING_WEB_SDL2}/include"
            LIBS "${SLING_WEB_SDL2}/lib/libSDL2.a")
web_library(PkgConfig::SDL2_MIXER INCLUDE "${SLING_WEB_SDL2_MIXER}/include/SDL2"
            LIBS "${SLING_WEB_SDL2_MIXER}/lib/libSDL2_mixer.a")
web_library(PkgConfig::BULLET INCLUDE "${SLING_WEB_BULLET}/include/bullet"
            LIBS "${SLING_WEB_BULLET}/lib/libBulletDynamics.a" "${SLING_WEB_BULLET}/lib/libBulletCollision.a"
                 "${SLING_WEB_BULLET}/lib/libLinearMath.a")
# WebGL 2 is OpenGL ES 3.0.
web_library(OpenGL::GL OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set(RECAST_INCLUDE_DIR "${SLING_WEB_RECAST}/include/recastnavigation")
set(RECAST_LIBRARY "${SLING_WEB_RECAST}/lib/libRecast.a")
set(DETOUR_LIBRARY "${SLING_WEB_RECAST}/lib/libDetour.a")

# The game's data and the interface's font (platform/gl/ui_draw.cpp reads it from the host's
# path) go into one package beside the page, at the paths the game reads them from.
set(SLING_DATA_DIR "/data")
set(SLING_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

# The data loader reports errors by throwing; the game has no threads.
# Its library has the coroutines under their draft's name (platform/routine.h) and lacks some
# of C++20 (platform/web/library_gaps.h).
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine
                    "SHELL:-include ${CMAKE_SOURCE_DIR}/platform/web/library_gaps.h")
add_link_options(-fexceptions)

# The components' libraries are linked whole (see sling_link_whole); the web's linker takes the
# same flags as the host's.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
