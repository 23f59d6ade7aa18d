# The layers of the Qt-free program, one static library each, lowest first:
# base, platform, the window's port, core, system, backend. A layer links
# only the layers below it, and sees only their headers.
#
# The includes name a header by its layer's folder ("core/bridge.h"), so src/
# itself cannot be an include folder: it would show every layer to every
# other. Each layer's include folder is made in the build tree instead, and
# holds one link, to the layer's own folder of src/; a library sees its own
# folder and those of the layers it links, so an include of a higher layer's
# header from a lower layer fails to compile ("No such file or directory").

# brenvo_layer_includes(TARGET FOLDER): TARGET's include folder, holding the
# link FOLDER to src/FOLDER; FOLDER's subfolders (platform/linux) come with it.
function(brenvo_layer_includes target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# brenvo_layer(TARGET FOLDER [SOURCES files...] BELOW targets...): the static
# library of the layer in src/FOLDER, of every C++ file there (or of SOURCES),
# compiled in batches, over the layers BELOW it.
function(brenvo_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;BELOW")
  if(NOT arg_SOURCES)
    file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  endif()
  add_library(${target} STATIC ${arg_SOURCES})
  brenvo_layer_includes(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${arg_BELOW})
  brenvo_batch_sources(${target})
endfunction()
