# The browser site: haulpark.js/.wasm (the game, its workers) and haulpark.data (the scenes
# and pictures a desktop build made, packaged for the page), the page and its scripts from
# web/, copied together into HP_WEB_SITE.
set(HP_WEB_CONTENT "${CMAKE_SOURCE_DIR}/build/release" CACHE PATH
  "a desktop build whose scenes, house-ad and mode pictures the site carries")
set(HP_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web/site" CACHE PATH "where the site is written")

add_executable(haulpark app/web_main.cpp)
target_link_libraries(haulpark PRIVATE hp_all hp_render)
set_target_properties(haulpark PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${HP_WEB_SITE})
# Threads: scene loads, web requests and the SDK workers run off the page's thread as they
# do in the window, from a pool made at start (a new worker only starts once the page's
# thread returns to the browser, which a frame never waits for).
target_link_options(haulpark PRIVATE
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=12 -sFETCH=1
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=167772160 -sMAXIMUM_MEMORY=536870912
  -Wno-pthreads-mem-growth --profiling-funcs
  -sTOTAL_STACK=2097152 -sENVIRONMENT=web,worker -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
  -lidbfs.js -lopenal
  "-sEXPORTED_FUNCTIONS=['_main','_hp_scene','_hp_element','_hp_ghost']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${HP_WEB_CONTENT}/scenes@/scenes"
  "SHELL:--preload-file ${HP_WEB_CONTENT}/assets/ads@/assets/ads"
  "SHELL:--preload-file ${HP_WEB_CONTENT}/assets/modes@/assets/modes"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/assets/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/assets/fonts/DejaVuSans-Bold.ttf")
set_property(TARGET haulpark APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)

file(GLOB HP_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
add_custom_target(haulpark_site ALL
  COMMAND ${CMAKE_COMMAND} -E copy ${HP_WEB_PAGE} ${HP_WEB_SITE}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/streaming
    ${HP_WEB_SITE}/streaming
  DEPENDS haulpark ${HP_WEB_PAGE} COMMENT "web site in ${HP_WEB_SITE}")
