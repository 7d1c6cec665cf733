# Brings OpenSeadragon (the viewer of the pyramids' pages) from the npm registry at the pinned
# version, checks the package against its known digest, and leaves what a page needs in OUT:
# the script, its button images and its licence. Run as
#   cmake -DNPM=npm -DVERSION=X.Y.Z -DSHA256=... -DWORK=dir -DOUT=dir -P openseadragon.cmake
file(REMOVE_RECURSE ${WORK} ${OUT})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${NPM} pack openseadragon@${VERSION} --silent WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET)
set(package ${WORK}/openseadragon-${VERSION}.tgz)
if(NOT status EQUAL 0 OR NOT EXISTS ${package})
  message(FATAL_ERROR "npm pack openseadragon@${VERSION} failed (status ${status}): the registry or npm's cache is needed once")
endif()
file(SHA256 ${package} digest)
if(NOT digest STREQUAL SHA256)
  message(FATAL_ERROR "openseadragon-${VERSION}.tgz has SHA-256 ${digest}, not the pinned ${SHA256}")
endif()
file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${WORK})
set(built ${WORK}/package/build/openseadragon)
file(MAKE_DIRECTORY ${OUT})
file(COPY ${built}/openseadragon.min.js ${built}/images ${WORK}/package/LICENSE.txt DESTINATION ${OUT})
file(REMOVE_RECURSE ${WORK})
