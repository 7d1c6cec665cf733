# The Emscripten build's own options, flags and link options, read by CMakeLists.txt before
# the targets (`emcmake cmake -DCARDIOLUX_WEB_THREADS=ON|OFF [-DCARDIOLUX_WEB_MPFR=PREFIX]`); it
# builds the explorer, and cardiolux-bench for bench.html; with GMP and MPFR built for it
# (scripts/web_mpfr.sh) the explorer with deep mode too, cardiolux-deep.
# With threads the program runs in a worker and the column pool's workers run (the page must be
# cross-origin isolated); without, one thread hands control back to the page (ASYNCIFY).
option(CARDIOLUX_WEB_THREADS "Build the threaded page" ON)
set(CARDIOLUX_WEB_MPFR "" CACHE PATH "The prefix of GMP and MPFR built for this variant of the page")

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

add_link_options(-sENVIRONMENT=web,worker)
# The page's program: its file system kept in the browser's storage, and what page.js calls.
set(CARDIOLUX_PAGE_LINK_OPTIONS -lidbfs.js -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','stringToUTF8','lengthBytesUTF8','addRunDependency','removeRunDependency']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_cardiolux_key_press','_cardiolux_cp437','_cardiolux_key_signal','_cardiolux_legend']")
# bench.html's program: the deep view it times, written into its file system before it starts.
set(CARDIOLUX_BENCH_LINK_OPTIONS -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']")
