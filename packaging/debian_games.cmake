# Run by cpack after it installed into its staging folder: Debian keeps the programs of games in
# /usr/games, while a plain `cmake --install` keeps them in <prefix>/bin, on the user's PATH.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${usr}/games")
foreach(program vortelle vortelle-sim)
  if(NOT EXISTS "${usr}/bin/${program}")
    message(FATAL_ERROR "${program} was not installed into ${usr}/bin")
  endif()
  file(RENAME "${usr}/bin/${program}" "${usr}/games/${program}")
endforeach()
file(GLOB left "${usr}/bin/*")
if(left)
  message(FATAL_ERROR "Unexpected programs in the package: ${left}")
endif()
file(REMOVE_RECURSE "${usr}/bin")  # empty, as checked above
