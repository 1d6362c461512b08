# The browser build: the same targets the desktop build finds on the system, made from the wasm
# libraries in HM_WEB_SYSROOT (built by scripts/web) and the header-only libraries of the host.
# Library names are never given to the linker as -l flags: emcc would swap them for its own
# downloaded copies.

set(HM_WEB_SYSROOT "" CACHE PATH "The wasm libraries built by scripts/web")
if(NOT EXISTS "${HM_WEB_SYSROOT}/lib/libSDL2.a")
  message(FATAL_ERROR "HM_WEB_SYSROOT (${HM_WEB_SYSROOT}) holds no wasm libraries; run scripts/web build")
endif()
set(web_lib ${HM_WEB_SYSROOT}/lib)
set(web_inc ${HM_WEB_SYSROOT}/include)

# Header-only libraries come from the host, each through a folder of its own, so the host's C
# library headers never reach the wasm compile.
set(host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${host_include})
foreach(dir glm nlohmann fmt CLI CGAL boost tweeny)
  if(NOT EXISTS ${host_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${host_include}/${dir} SYMBOLIC)
  endif()
endforeach()

# The toolchain's C++ library lacks a few C++20 pieces the game uses; web/compat fills them in.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)
include_directories(SYSTEM ${host_include} ${web_inc})

# -O2 keeps the wasm near 4 MB; -O3 grows it for little gain.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
# The desktop's gcc-only warning switches mean nothing to clang here.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
# wasm has no control over the FPU's rounding mode; the mesh subtraction's exact number types
# then round to nearest and stay correct. No GMP in the browser: CGAL uses its own numbers.
add_compile_definitions(CGAL_ALWAYS_ROUND_TO_NEAREST CGAL_DISABLE_GMP CGAL_HEADER_ONLY
  FMT_HEADER_ONLY HM_WEB=1)

function(hm_web_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  set(libs)
  foreach(l ${ARG_LIBS})
    list(APPEND libs ${web_lib}/${l})
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}" INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

hm_web_target(Threads::Threads)
hm_web_target(SQLite::SQLite3 LIBS libsqlite3.a)
hm_web_target(glm::glm)
hm_web_target(fmt::fmt)
hm_web_target(nlohmann_json::nlohmann_json)
hm_web_target(CGAL::CGAL)
hm_web_target(CLI11::CLI11)
hm_web_target(SDL2::SDL2 LIBS libSDL2.a INCLUDES ${web_inc}/SDL2)
hm_web_target(SDL2_mixer::SDL2_mixer LIBS libSDL2_mixer.a INCLUDES ${web_inc}/SDL2)
hm_web_target(PkgConfig::PNG LIBS libpng16.a libz.a)
hm_web_target(PkgConfig::RE2 LIBS libre2.a)
hm_web_target(PkgConfig::FREETYPE LIBS libfreetype.a libz.a INCLUDES ${web_inc}/freetype2)
# WebGL2 is OpenGL ES 3.0: the GLES3 header stands in for the desktop loader.
hm_web_target(PkgConfig::EPOXY)
hm_web_target(PkgConfig::FONTCONFIG)
set(BULLET_INCLUDE_DIRS ${web_inc}/bullet)
set(BULLET_LIBRARIES ${web_lib}/libBulletSoftBody.a ${web_lib}/libBulletDynamics.a
  ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)

# The game's executable becomes harrowmere.js + .wasm + .data; the page is web/index.html.
function(hm_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sINITIAL_MEMORY=32MB -sTOTAL_STACK=8MB -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=0 -sENVIRONMENT=web -fexceptions
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['callMain','FS','IDBFS','ccall']"
    -lidbfs.js
    --js-library ${CMAKE_SOURCE_DIR}/web/harrowmere_library.js
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
    "SHELL:--preload-file /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf@/fonts/MaterialIcons-Regular.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/harrowmere_library.js)
  # The page and its scripts sit beside the game's files; the scenarios beside them, for a
  # page opened with ?scenario=NAME.
  foreach(f index.html page.js page.css manifest.webmanifest)
    configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
  endforeach()

  # The home screen's icons are drawn by the desktop icon's tool. The compiler of this build
  # makes wasm, so the tool is compiled by this machine's own compiler, with its libpng.
  find_program(HM_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(host_icon_tool ${CMAKE_BINARY_DIR}/host/make_icon)
  set(host_flags -std=c++20 -O2 -Wall -Wextra -Wpedantic)
  if(HM_WERROR)
    list(APPEND host_flags -Werror)
  endif()
  add_custom_command(OUTPUT ${host_icon_tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${HM_HOST_CXX} ${host_flags} ${CMAKE_SOURCE_DIR}/tools/make_icon.cpp -o ${host_icon_tool} -lpng
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.cpp COMMENT "Building the icon tool for this machine")
  set(icons ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
    ${CMAKE_BINARY_DIR}/icon-maskable-512.png)
  add_custom_command(OUTPUT ${icons}
    COMMAND ${host_icon_tool} ${CMAKE_BINARY_DIR}/icon-192.png 192
    COMMAND ${host_icon_tool} ${CMAKE_BINARY_DIR}/icon-512.png 512
    COMMAND ${host_icon_tool} ${CMAKE_BINARY_DIR}/icon-maskable-512.png 512 maskable
    DEPENDS ${host_icon_tool} COMMENT "Drawing the home screen icons")

  # The offline worker, named after every file of this build (web/stamp.mjs), made last.
  find_program(HM_NODE NAMES node nodejs REQUIRED)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
    COMMAND ${HM_NODE} ${CMAKE_SOURCE_DIR}/web/stamp.mjs ${CMAKE_BINARY_DIR}
    DEPENDS ${target} $<TARGET_FILE:${target}> ${icons} ${CMAKE_SOURCE_DIR}/web/sw.js
    ${CMAKE_SOURCE_DIR}/web/stamp.mjs ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/page.js
    ${CMAKE_BINARY_DIR}/page.css ${CMAKE_BINARY_DIR}/manifest.webmanifest
    COMMENT "Naming the build for the offline worker")
  # Compressed copies of what a page downloads, for servers that hand them out as they stand
  # (web/server.mjs does): a first visit then downloads well under half the bytes. Made from
  # the stamped files, so each copy is the same bytes as the file beside it.
  find_program(HM_BROTLI NAMES brotli REQUIRED)
  find_program(HM_GZIP NAMES gzip REQUIRED)
  set(compressed)
  foreach(f harrowmere.wasm harrowmere.data harrowmere.js index.html page.js page.css sw.js
      manifest.webmanifest)
    set(in ${CMAKE_BINARY_DIR}/${f})
    add_custom_command(OUTPUT ${in}.br ${in}.gz
      COMMAND ${HM_BROTLI} --force --quality=11 --output=${in}.br ${in}
      COMMAND ${HM_GZIP} --force --best --keep --no-name ${in}
      # Both tools give the copy its file's time, to the second: a copy is dated as made, so
      # the server can tell it from a copy of an earlier build.
      COMMAND ${CMAKE_COMMAND} -E touch ${in}.br ${in}.gz
      DEPENDS ${CMAKE_BINARY_DIR}/sw.js COMMENT "Compressing ${f}")
    list(APPEND compressed ${in}.br ${in}.gz)
  endforeach()
  add_custom_target(${target}_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js ${compressed})
  file(GLOB scenarios CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.scn
    ${CMAKE_SOURCE_DIR}/web/tests/scenarios/*.scn)
  foreach(f ${scenarios})
    get_filename_component(n ${f} NAME)
    configure_file(${f} ${CMAKE_BINARY_DIR}/scenarios/${n} COPYONLY)
  endforeach()
endfunction()
