# The explorer as a web page, built with Emscripten: `emcmake cmake -DCARDIOLUX_WEB_THREADS=ON|OFF`.
# With threads the program runs in a worker and the column pool's workers run (the page must be
# cross-origin isolated); without, one thread hands control back to the page (ASYNCIFY).
option(CARDIOLUX_WEB_THREADS "Build the threaded page" ON)

add_compile_options(-msimd128 -msse2)
if(CARDIOLUX_WEB_THREADS)
  # WebAssembly's own exceptions cost nothing until thrown; the one-thread build cannot have
  # them beside ASYNCIFY, and takes Emscripten's.
  add_compile_options(-pthread -fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
  add_link_options(-pthread -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=navigator.hardwareConcurrency
                   -sINITIAL_MEMORY=268435456)
else()
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=131072 -sALLOW_MEMORY_GROWTH=1
                   -sINITIAL_MEMORY=67108864)
endif()

add_library(cardiolux_platform_headers INTERFACE)
target_include_directories(cardiolux_platform_headers INTERFACE platform)
add_library(cardiolux_platform_base STATIC platform/key_buffer.cpp platform/pc_keyboard.cpp
            platform/pc_random.cpp platform/font8x8.cpp platform/screen_placement.cpp)
target_link_libraries(cardiolux_platform_base PUBLIC cardiolux_platform_headers)
add_library(cardiolux_backend_web STATIC platform/graphics.cpp platform/web_backend.cpp)
target_link_libraries(cardiolux_backend_web PUBLIC cardiolux_platform_base)
add_library(cardiolux_backend_headless STATIC platform/graphics.cpp platform/headless_backend.cpp)
target_link_libraries(cardiolux_backend_headless PUBLIC cardiolux_platform_base)

add_library(cardiolux_io_stored STATIC io/safe_file.cpp io/png_writer.cpp io/pgm_writer.cpp
            io/screen_files.cpp io/compression_stored.cpp)
target_include_directories(cardiolux_io_stored PUBLIC io)
target_link_libraries(cardiolux_io_stored PUBLIC cardiolux_platform_headers)

add_library(cardiolux_mandel_engine STATIC src/mandel/column_pool.cpp src/mandel/band_renderer.cpp
            src/mandel/kernel_scalar.cpp src/mandel/kernel_dispatch.cpp src/mandel/kernel_sse2.cpp)
target_include_directories(cardiolux_mandel_engine PUBLIC src/mandel)

file(GLOB EXPLORER_SOURCES CONFIGURE_DEPENDS src/*.cpp src/graficos/*.cpp src/slots/*.cpp)
list(FILTER EXPLORER_SOURCES EXCLUDE REGEX "/src/(main|arranque)\\.cpp$")
add_library(cardiolux_explorer STATIC ${EXPLORER_SOURCES} src/mandel/mandel.cpp)
target_include_directories(cardiolux_explorer PUBLIC src src/graficos src/slots)
target_link_libraries(cardiolux_explorer PUBLIC cardiolux_platform_base cardiolux_mandel_engine
                      cardiolux_io_stored)

add_executable(cardiolux web/main.cpp)
target_link_libraries(cardiolux PRIVATE cardiolux_explorer cardiolux_backend_web)
target_link_options(cardiolux PRIVATE -lidbfs.js -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web,worker
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','stringToUTF8','lengthBytesUTF8','addRunDependency','removeRunDependency']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_cardiolux_key_press','_cardiolux_cp437','_cardiolux_key_signal']")

# The renderer's timings in the browser (bench.html): cardiolux-bench, its arguments from the
# page's address, its lines on the console.
if(CARDIOLUX_WEB_THREADS)
  add_executable(cardiolux-bench tools/bench.cpp)
  target_link_libraries(cardiolux-bench PRIVATE cardiolux_explorer cardiolux_backend_headless)
  target_link_options(cardiolux-bench PRIVATE -sENVIRONMENT=web,worker)
endif()
