# Headers are named from the repository's root ("data/CaseStore.h"), yet a library finds only
# the folders of the layers it links: each library gets an include folder in the build tree
# that holds a link to its own source folder alone, and passes it on to whatever links it. A
# header included against the grain is not found and the build stops.

# kovo_layer(<target> <folder>): <target>'s headers are <folder>/... of the repository.
function(kovo_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
