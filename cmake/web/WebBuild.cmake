# The browser build (the `web` preset, Emscripten's toolchain): the libraries that
# scripts/web-deps.sh built for wasm, as the same targets and variables the desktop build's
# find_package and pkg-config calls give, so that engine/ and app/ link them unchanged.
# Desktop-only parts (the SDL window and mixer, cpp-httplib, tests, benchmarks, the tools
# program) are left out by the CMakeLists that own them, under if(EMSCRIPTEN).
set(FINGERFIRE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH
    "Where scripts/web-deps.sh put the wasm libraries and the staging include folder")
# Where the program finds its content in the browser's file system (packed with the program).
set(FINGERFIRE_WEB_CONTENT "/content")
set(_web_prefix "${FINGERFIRE_WEB_DEPS}/prefix")
set(_web_staging "${FINGERFIRE_WEB_DEPS}/include")
if(NOT EXISTS "${_web_prefix}/.built")
  message(FATAL_ERROR "No wasm libraries in ${FINGERFIRE_WEB_DEPS}: run scripts/web-deps.sh first")
endif()

set(FINGERFIRE_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(FINGERFIRE_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(FINGERFIRE_SANITIZE OFF CACHE BOOL "" FORCE)
# The web build's own tests (label web) sit next to what they test.
enable_testing()

# C++ exceptions are caught in the game (JSON parsing, filesystem calls): Emscripten turns catching
# off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# libc++ 13 has only <experimental/coroutine> (engine/core/Portability.h), which clang 14 warns of.
add_compile_options(-Wno-deprecated-experimental-coroutine)

function(_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;DEFINES;LINK_OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${arg_LIBS})
    set(file "${_web_prefix}/lib/lib${lib}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} is missing: run scripts/web-deps.sh")
    endif()
    list(APPEND libs "${file}")
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}"
    INTERFACE_LINK_OPTIONS "${arg_LINK_OPTIONS}")
endfunction()

# Header-only libraries, from Debian's headers through the staging folder.
_web_library(glm::glm INCLUDES "${_web_staging}")
_web_library(nlohmann_json::nlohmann_json INCLUDES "${_web_staging}")
_web_library(CLI11::CLI11 INCLUDES "${_web_staging}")
set(TWEENY_INCLUDE_DIR "${_web_staging}")
# stb: the headers are included by their bare names, as Debian's pkg-config file has it.
_web_library(_web_stb INCLUDES "${_web_staging}/stb" LIBS stb)
set(STB_INCLUDE_DIRS "${_web_staging}/stb")
set(STB_LIBRARIES _web_stb)

_web_library(SQLite::SQLite3 INCLUDES "${_web_prefix}/include" LIBS sqlite3)
_web_library(TinyGLTF::TinyGLTF INCLUDES "${_web_staging}" LIBS tinygltf stb)
_web_library(_web_bullet INCLUDES "${_web_prefix}/include/bullet" LIBS BulletDynamics BulletCollision LinearMath)
set(BULLET_INCLUDE_DIRS "${_web_prefix}/include/bullet")
set(BULLET_LIBRARIES _web_bullet)
_web_library(PkgConfig::IMGUI INCLUDES "${_web_prefix}/include/imgui" LIBS imgui stb)
# WebGL 2 is OpenGL ES 3.0; Emscripten's own headers declare it.
_web_library(PkgConfig::GLES LINK_OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# A program for the browser (and node): the content packed next to it as NAME.data, loaded into
# FINGERFIRE_WEB_CONTENT before main runs.
function(fingerfire_web_program target)
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@${FINGERFIRE_WEB_CONTENT}"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    # The engine's remote settings and analytics post over the browser's fetch.
    -sFETCH=1
    # Its HTML minifier is not packaged in Debian.
    -sMINIFY_HTML=0)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/content/build.json)
endfunction()
